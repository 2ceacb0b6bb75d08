// pelto-vendor-server [--root FOLDER] [--port N]
// Serves FOLDER (default: the shipped demo content) on 127.0.0.1 and prints its address.
#include "tools/vendor-server/ContentServer.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    std::string root = PELTO_VENDOR_DEMO_DIR;
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--root" && i + 1 < argc) {
            root = argv[++i];
        } else if (arg == "--port" && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--root FOLDER] [--port N]\n", argv[0]);
            return 2;
        }
    }
    pelto::vendor::TContentServer server(root);
    const int bound = server.Bind(port);
    if (bound < 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("http://127.0.0.1:%d\n", bound);
    std::fflush(stdout);
    return server.Listen() ? 0 : 1;
}
