/*
 * Compares only argv[1], as exact text, and gives the caller either an exit status to return at
 * once or nullopt to go on starting.
 */
#include "appkit/informationoptions.h"

#include <iostream>

namespace varnel::appkit {

std::optional<int> answerInformationOption(int argc, char** argv, std::string_view usage,
                                           std::string_view versionLine)
{
    // argv[1] is null when argc is 1.
    if (argc < 2)
        return std::nullopt;
    const std::string_view parameter = argv[1];
    if (parameter == "--help") {
        std::cout << usage;
        return 0;
    }
    if (parameter == "--version") {
        std::cout << versionLine << '\n';
        return 0;
    }
    return std::nullopt;
}

} // namespace varnel::appkit
