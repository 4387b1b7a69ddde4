// vorncluster: clusters a CSV file or the built-in data with the Vorngraph clustering tool.
#include <iostream>
#include <string>
#include <vector>

#include "cli/VornClusterRun.h"

int main(int argc, char** argv)
{
    return vorn::ClusterMain(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout,
                             std::cerr);
}
