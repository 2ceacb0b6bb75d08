#include "net/SystemProxy.h"

#include "net/http/HttpClient.h"
#include "tests/support/VendorServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace pelto {
namespace {

// Sets or removes environment variables for one test and restores them afterwards.
class ProxyEnvironment {
  public:
    ProxyEnvironment() {
        for (const char* name : Names)
            if (const char* value = std::getenv(name))
                FSaved.emplace_back(name, value);
        ClearAll();
    }
    ~ProxyEnvironment() {
        ClearAll();
        for (const auto& [name, value] : FSaved)
            ::setenv(name.c_str(), value.c_str(), 1);
    }
    void Set(const char* Name, const std::string& Value) { ::setenv(Name, Value.c_str(), 1); }

  private:
    static constexpr const char* Names[] = {"http_proxy", "HTTP_PROXY", "no_proxy", "NO_PROXY"};
    static void ClearAll() {
        for (const char* name : Names)
            ::unsetenv(name);
    }
    std::vector<std::pair<std::string, std::string>> FSaved;
};

TEST(SystemProxyTest, ReadsHostAndPortFromTheEnvironment) {
    const struct {
        const char* Value;
        std::optional<std::pair<std::string, std::string>> Expected;
    } cases[] = {
        {"proxy.local:8080", std::pair{"proxy.local", "8080"}},
        {"http://proxy.local:3128/", std::pair{"proxy.local", "3128"}},
        {"HTTP://proxy.local:3128", std::pair{"proxy.local", "3128"}},
        {"ftp=ftp.local:21;http=web.local:8080", std::pair{"web.local", "8080"}},
        {"http=web.local:8080;ftp=ftp.local:21", std::pair{"web.local", "8080"}},
        {"http://user:secret@proxy.local:3128", std::pair{"proxy.local", "3128"}},
        {"http://user:se/cret@proxy.local:3128/", std::pair{"proxy.local", "3128"}},
        {"[::1]:3128", std::pair{"[::1]", "3128"}},
        {"proxy.local", std::nullopt}, // no port: no proxy
        {"socks5://proxy.local:1080", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        ProxyEnvironment environment;
        environment.Set("http_proxy", c.Value);
        std::string host, port;
        GetSystemProxy(host, port);
        if (c.Expected) {
            EXPECT_EQ(host, c.Expected->first);
            EXPECT_EQ(port, c.Expected->second);
        } else {
            EXPECT_EQ(host, "");
            EXPECT_EQ(port, "");
        }
    }
}

TEST(SystemProxyTest, UpperCaseVariableCountsWhenLowerCaseIsUnset) {
    ProxyEnvironment environment;
    environment.Set("HTTP_PROXY", "upper.local:81");
    std::string host, port;
    GetSystemProxy(host, port);
    EXPECT_EQ(host, "upper.local");
    EXPECT_EQ(port, "81");
}

// A proxy on 127.0.0.1 that answers every request itself and remembers the first line of
// the last one. Given a login ("Basic ..."), it answers 407 to requests without it.
class RecordingProxy {
  public:
    explicit RecordingProxy(std::string Login = "") : FLogin(std::move(Login)) {
        FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        const bool listening =
            ::bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(FListener, 4) == 0 &&
            ::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        EXPECT_TRUE(listening) << "the recording proxy cannot listen on 127.0.0.1";
        FPort = ntohs(address.sin_port);
        FThread = std::thread([this] { Serve(); });
    }
    ~RecordingProxy() {
        ::shutdown(FListener, SHUT_RDWR);
        ::close(FListener);
        FThread.join();
    }
    int Port() const { return FPort; }
    std::string RequestLine() {
        std::lock_guard guard(FLock);
        return FRequestLine;
    }
    // Requests answered with 407.
    int Refused() {
        std::lock_guard guard(FLock);
        return FRefused;
    }

  private:
    void Serve() {
        for (;;) {
            const int connection = ::accept(FListener, nullptr, nullptr);
            if (connection < 0)
                return;
            std::string request;
            char buffer[1024];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(got));
            }
            const bool allowed =
                FLogin.empty() ||
                request.find("\r\nProxy-Authorization: " + FLogin + "\r\n") != std::string::npos;
            {
                std::lock_guard guard(FLock);
                FRequestLine = request.substr(0, request.find("\r\n"));
                FRefused += allowed ? 0 : 1;
            }
            const std::string answer =
                allowed ? "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nproxy"
                        : "HTTP/1.1 407 Login\r\nProxy-Authenticate: Basic realm=\"pelto\"\r\n"
                          "Content-Length: 0\r\nConnection: close\r\n\r\n";
            ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(connection);
        }
    }

    std::string FLogin;
    int FListener = -1;
    int FPort = 0;
    std::mutex FLock;
    std::string FRequestLine;
    int FRefused = 0;
    std::thread FThread;
};

std::string FetchThroughSystemProxy(const std::string& Url) {
    THttpClient http;
    ApplySystemProxy(http);
    TMemoryStream body;
    http.URL = Url;
    http.RcvdStream = &body;
    http.Get();
    return body.Data();
}

TEST(SystemProxyTest, RequestsGoThroughTheProxyOfTheEnvironment) {
    ProxyEnvironment environment;
    RecordingProxy proxy;
    environment.Set("http_proxy", "http://127.0.0.1:" + std::to_string(proxy.Port()) + "/");
    EXPECT_EQ(FetchThroughSystemProxy("http://vendor.invalid/current_versions.tmpl"), "proxy");
    EXPECT_EQ(proxy.RequestLine(), "GET http://vendor.invalid/current_versions.tmpl HTTP/1.1");
}

TEST(SystemProxyTest, NoProxyHostsAndAnEmptySettingGoDirect) {
    test::VendorServer server;
    {
        ProxyEnvironment environment;
        RecordingProxy proxy;
        environment.Set("http_proxy", "127.0.0.1:" + std::to_string(proxy.Port()));
        environment.Set("no_proxy", "localhost,127.0.0.1");
        EXPECT_EQ(FetchThroughSystemProxy(server.Url("/current_versions.tmpl")).size(), 139u);
        EXPECT_EQ(proxy.RequestLine(), "");
    }
    {
        // Without a setting, libcurl must not pick a proxy of its own either.
        ProxyEnvironment environment;
        environment.Set("HTTPS_PROXY", "127.0.0.1:1");
        environment.Set("ALL_PROXY", "127.0.0.1:1");
        EXPECT_EQ(FetchThroughSystemProxy(server.Url("/current_versions.tmpl")).size(), 139u);
        ::unsetenv("HTTPS_PROXY");
        ::unsetenv("ALL_PROXY");
    }
}

TEST(SystemProxyTest, LoginOfTheProxySettingIsDecodedAndKeptApart) {
    const struct {
        const char* Value;
        std::optional<std::pair<std::string, std::string>> Expected;
    } cases[] = {
        {"http://anna:s%40cr%3At@proxy.local:3128", std::pair{"anna", "s@cr:t"}},
        {"anna@proxy.local:3128", std::pair{"anna", ""}},
        {"http://anna:s/cr@t@proxy.local:3128/", std::pair{"anna", "s/cr@t"}}, // unencoded
        {"b%zz:%4@proxy.local:3128", std::pair{"b%zz", "%4"}}, // no escape: kept as written
        {"proxy.local:3128", std::nullopt},
        {"@proxy.local:3128", std::nullopt},
        {"socks5://anna:secret@proxy.local:1080", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        ProxyEnvironment environment;
        environment.Set("http_proxy", c.Value);
        THttpClient http;
        ApplySystemProxy(http);
        EXPECT_EQ(http.ProxyUser, c.Expected ? c.Expected->first : "");
        EXPECT_EQ(http.ProxyPassword, c.Expected ? c.Expected->second : "");
    }
}

TEST(SystemProxyTest, AProxyThatAsksForALoginGetsTheOneOfTheSetting) {
    ProxyEnvironment environment;
    RecordingProxy proxy("Basic YW5uYTpzQGNyOnQ="); // anna:s@cr:t
    environment.Set("http_proxy",
                    "http://anna:s%40cr%3At@127.0.0.1:" + std::to_string(proxy.Port()) + "/");
    EXPECT_EQ(FetchThroughSystemProxy("http://vendor.invalid/current_versions.tmpl"), "proxy");
    EXPECT_EQ(proxy.Refused(), 1); // asked first, then sent
    EXPECT_EQ(proxy.RequestLine(), "GET http://vendor.invalid/current_versions.tmpl HTTP/1.1");

    // Without a login the proxy's refusal is all there is (407 is not a failure here).
    environment.Set("http_proxy", "http://127.0.0.1:" + std::to_string(proxy.Port()));
    EXPECT_EQ(FetchThroughSystemProxy("http://vendor.invalid/current_versions.tmpl"), "");
    EXPECT_EQ(proxy.Refused(), 2);
}

TEST(SystemProxyTest, AnUnencodedSlashInThePasswordStillReachesTheProxy) {
    ProxyEnvironment environment;
    RecordingProxy proxy("Basic YW5uYTpwYS9zcw=="); // anna:pa/ss
    environment.Set("http_proxy",
                    "http://anna:pa/ss@127.0.0.1:" + std::to_string(proxy.Port()) + "/");
    EXPECT_EQ(FetchThroughSystemProxy("http://vendor.invalid/current_versions.tmpl"), "proxy");
}

TEST(SystemProxyTest, ABadProxySettingFailsWithoutQuotingIt) {
    ProxyEnvironment environment;
    for (const char* value : {"proxy.local:s3cret", "http://proxy.local:99999s3cret/"}) {
        SCOPED_TRACE(value);
        environment.Set("http_proxy", value);
        try {
            FetchThroughSystemProxy("http://vendor.invalid/current_versions.tmpl");
            ADD_FAILURE() << "the request went out";
        } catch (const EHttpError& error) {
            EXPECT_EQ(std::string(error.what()).find("s3cret"), std::string::npos) << error.what();
        }
    }
}

} // namespace
} // namespace pelto
