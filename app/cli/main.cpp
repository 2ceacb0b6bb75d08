// pelto-cli: the command-line front end over the connection thread.
#include "app/cli/Frontend.h"
#include "app/cli/Options.h"
#include "app/cli/ReportCommand.h"
#include "app/cli/VersionReport.h"
#include "app/cli/platform/Console.h"
#include "app/cli/platform/EventLoop.h"
#include "device/activesync/Rapi.h"
#include "foundation/AppFolderMove.h"
#include "foundation/platform/DebugOutput.h"

#ifndef _WIN32 // the station is a Linux service
#include "app/cli/Station.h"
#include "app/cli/StationState.h"
#endif

#include <cstdio>
#include <string>
#include <vector>

// Deals with the requests in a fixed order, and the first that applies ends the program with its
// exit code. Help, station status and identification come before the move of the old data layout,
// so asking for them does not set it off.
int main(int argc, char** argv) {
    pelto::platform::PrepareConsole();
    const std::vector<std::string> arguments = pelto::platform::CommandLineArguments(argc, argv);
    // These pointers lead into the strings of arguments, which must stay alive and unchanged while
    // words is used.
    std::vector<const char*> words;
    for (const std::string& argument : arguments)
        words.push_back(argument.c_str());
    pelto::cli::TCliOptions options;
    std::string error;
    if (!pelto::cli::ParseOptions(static_cast<int>(words.size()), words.data(), options, error)) {
        std::fprintf(stderr, "pelto-cli: %s\n\n%s", error.c_str(), pelto::cli::UsageText().c_str());
        return pelto::cli::esUsage;
    }
    // Help that was asked for goes to stdout with code 0; the usage text after a bad option goes
    // to stderr with esUsage.
    if (options.Help) {
        std::fputs(pelto::cli::UsageText().c_str(), stdout);
        return 0;
    }
#ifndef _WIN32
    if (options.StationStatus)
        return pelto::cli::PrintStationStatus(stdout, stderr);
#endif
    if (!options.IdentifyFile.empty())
        return pelto::PrintVersionReport(options.IdentifyFile);
    if (options.Verbose)
        pelto::platform::ShowDebugOutput(true);
    pelto::MoveOldAppDataLayout();
    if (!options.ReportEmail.empty())
        return pelto::cli::RunReportCommand(options, stdout, stderr);
    // Bound before any other thread exists: devices on ActiveSync are reached through it.
    pelto::LoadRapi();
    // Declared before the station and the frontend, which are both handed a reference to it, so it
    // is destroyed after them.
    pelto::cli::TEventLoop loop;
#ifndef _WIN32
    if (options.Station) {
        pelto::cli::TStation station(options, loop, stdout);
        return station.Run();
    }
#endif
    pelto::cli::TFrontend frontend(options, loop, stdout);
    return frontend.Run();
}
