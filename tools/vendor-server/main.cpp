// pelto-vendor-server [--root FOLDER] [--port N] [--tls CERT KEY]
// Serves FOLDER (default: the shipped demo content) on 127.0.0.1 and prints its address;
// with --tls also over https on a second port, whose address is the second line.
#include "tools/vendor-server/ContentServer.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    std::string root = PELTO_VENDOR_DEMO_DIR;
    int port = 0;
    std::string cert;
    std::string key;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--root" && i + 1 < argc) {
            root = argv[++i];
        } else if (arg == "--port" && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else if (arg == "--tls" && i + 2 < argc) {
            cert = argv[++i];
            key = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--root FOLDER] [--port N] [--tls CERT KEY]\n",
                         argv[0]);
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
    if (!cert.empty()) {
        const int tlsPort = server.EnableTls(cert, key);
        if (tlsPort < 0) {
            std::fprintf(stderr, "cannot serve https with %s and %s\n", cert.c_str(), key.c_str());
            return 1;
        }
        std::printf("https://127.0.0.1:%d\n", tlsPort);
    }
    std::fflush(stdout);
    return server.Listen() ? 0 : 1;
}
