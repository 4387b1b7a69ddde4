#include <cstdio>

int main()
{
    std::puts("The Vorngraph clustering window is not built yet. "
              "Run build/cli/vorncluster --help for the batch front-end.");
    return 0;
}
