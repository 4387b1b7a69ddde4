#include "engine/VornThreads.h"

#include <pthread.h>

#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace vorn {

#ifdef _OPENMP
namespace {

void* Idle(void*)
{
    return nullptr;
}

// How many threads besides the calling one can be made now, up to Wanted. They are made with
// the default attributes, as the run-time makes its own, and ended at once: their stacks are
// kept for the next threads to take.
int ThreadsThatStart(int Wanted)
{
    std::vector<pthread_t> made;
    made.reserve(static_cast<std::size_t>(Wanted));
    for (int i = 0; i < Wanted; ++i) {
        pthread_t thread;
        if (pthread_create(&thread, nullptr, &Idle, nullptr) != 0)
            break;
        made.push_back(thread);
    }
    for (const pthread_t thread : made)
        pthread_join(thread, nullptr);
    return static_cast<int>(made.size());
}

} // namespace
#endif

void StartThreadTeam()
{
#ifdef _OPENMP
    thread_local bool started = false;
    if (started)
        return;
    started = true;
    const int wanted = omp_get_max_threads();
    if (wanted <= 1)
        return;
    const int team = 1 + ThreadsThatStart(wanted - 1);
    if (team < wanted)
        omp_set_num_threads(team);
    if (team > 1) {
        // The run-time keeps the threads of its first team for the later ones, so they are
        // made now, while the room for their stacks is known to be there.
#pragma omp parallel
        {
        }
    }
#endif
}

} // namespace vorn
