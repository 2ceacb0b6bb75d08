/*
 * Runs the openssl command once to write a self-signed EC certificate and its key into the
 * object's temporary folder, waiting for it so that both PEM files are complete when the
 * constructor returns, and throwing when the command fails.
 */
#include "tests/support/TestCertificate.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace pelto::test {

TestCertificate::TestCertificate(const std::string& Host) {
    const std::string cert = CertFile();
    const std::string key = KeyFile();
    const bool address = Host.find_first_not_of("0123456789.") == std::string::npos;
    const std::string subject = "/CN=" + Host;
    const std::string alternative =
        "subjectAltName=" + std::string(address ? "IP:" : "DNS:") + Host;
    // The pointers borrow from the strings above, which must stay alive and unchanged until the
    // exec. execvp finds the end of the list by the nullptr.
    std::vector<const char*> arguments = {"openssl",
                                          "req",
                                          "-x509",
                                          "-newkey",
                                          "ec",
                                          "-pkeyopt",
                                          "ec_paramgen_curve:prime256v1",
                                          "-nodes",
                                          "-days",
                                          "2",
                                          "-subj",
                                          subject.c_str(),
                                          "-addext",
                                          alternative.c_str(),
                                          "-keyout",
                                          key.c_str(),
                                          "-out",
                                          cert.c_str(),
                                          nullptr};
    const pid_t child = ::fork();
    if (child == 0) {
        // The child leaves by _exit when the exec fails, so it neither unwinds the test nor runs
        // its exit handlers.
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
        ::execvp("openssl", const_cast<char* const*>(arguments.data()));
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        throw std::runtime_error("openssl could not make a test certificate");
}

} // namespace pelto::test
