// The team of threads the engine's parallel parts run on.
#pragma once

namespace vorn {

// Makes sure the calling thread's parallel parts can start their threads, once per calling
// thread and before a run takes its memory: the OpenMP run-time ends the process when it
// cannot start a thread. Where fewer threads can be made than the team asks for, the team
// shrinks to those (to the calling thread alone if none), so a run under a memory limit goes
// on or meets the usual memory error instead.
void StartThreadTeam();

} // namespace vorn
