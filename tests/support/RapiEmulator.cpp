#include "tests/support/RapiEmulator.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

namespace pelto::test {
namespace {

// The destructor clears just these names, so a variable set by a new method has to be added here.
constexpr const char* Switches[] = {"PELTO_RAPI_EMU_ROOT", "PELTO_RAPI_EMU_CONNECT_DELAY_MS",
                                    "PELTO_RAPI_EMU_REFUSE", "PELTO_RAPI_EMU_SHORT_WRITE_AFTER",
                                    "PELTO_RAPI_EMU_FAIL_READS"};

int CallHook(const char* Name) {
    // RTLD_NOLOAD yields a handle only if the library is already in the process, so asking for its
    // state never loads it. The handle still counts as a reference, which dlclose gives back.
    void* library = ::dlopen(RapiEmulatorPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        return -1;
    // A hook the library does not export also gives -1.
    const auto hook = reinterpret_cast<int (*)()>(::dlsym(library, Name));
    const int result = hook ? hook() : -1;
    ::dlclose(library);
    return result;
}

} // namespace

std::string RapiEmulatorPath() {
    return std::string(PELTO_BINARY_DIR) + "/tools/rapi-emulator/libpelto-rapi-emulator.so";
}

bool UseRapiEmulator() {
    return ::setenv("PELTO_RAPI_LIBRARY", RapiEmulatorPath().c_str(), 1) == 0;
}

int EmulatorSessionDepth() {
    return CallHook("PeltoRapiEmuSessionDepth");
}

int EmulatorOpenFiles() {
    return CallHook("PeltoRapiEmuOpenFiles");
}

int EmulatorLateCompletions() {
    return CallHook("PeltoRapiEmuLateCompletions");
}

// Fails as well when the emulator is not loaded, since the hooks then give -1 and not 0.
void ExpectEmulatorIdle() {
    EXPECT_EQ(EmulatorSessionDepth(), 0);
    EXPECT_EQ(EmulatorOpenFiles(), 0);
}

EmulatedDevice::EmulatedDevice() {
    ::setenv("PELTO_RAPI_EMU_ROOT", FFolder.Path().c_str(), 1);
}

EmulatedDevice::~EmulatedDevice() {
    for (const char* name : Switches)
        ::unsetenv(name);
}

std::string EmulatedDevice::WriteFile(const std::string& Relative,
                                      const std::string& Content) const {
    return FFolder.WriteFile(Relative, Content);
}

void EmulatedDevice::InstallExecutable(const std::string& LocalExecutable) const {
    const std::filesystem::path target = std::filesystem::path(Flash()) / "2577" / "MSOARIX.EXE";
    std::filesystem::create_directories(target.parent_path());
    // Lets a second install replace the first; without the option copy_file reports an existing
    // target as an error.
    std::filesystem::copy_file(LocalExecutable, target,
                               std::filesystem::copy_options::overwrite_existing);
}

void EmulatedDevice::Unplug() const {
    ::unsetenv("PELTO_RAPI_EMU_ROOT");
}

void EmulatedDevice::PlugIn() const {
    ::setenv("PELTO_RAPI_EMU_ROOT", FFolder.Path().c_str(), 1);
    // Comes after the folder is set, so that requests woken by the hook find the device.
    CallHook("PeltoRapiEmuDeviceArrived");
}

void EmulatedDevice::SetConnectDelay(int DelayMs) const {
    ::setenv("PELTO_RAPI_EMU_CONNECT_DELAY_MS", std::to_string(DelayMs).c_str(), 1);
}

void EmulatedDevice::Refuse(const std::string& How) const {
    ::setenv("PELTO_RAPI_EMU_REFUSE", How.c_str(), 1);
}

void EmulatedDevice::ShortWriteAfter(int64_t Bytes) const {
    ::setenv("PELTO_RAPI_EMU_SHORT_WRITE_AFTER", std::to_string(Bytes).c_str(), 1);
}

// Switching the fault off writes "0"; the variable itself is removed only on destruction.
void EmulatedDevice::FailReads(bool Fail) const {
    ::setenv("PELTO_RAPI_EMU_FAIL_READS", Fail ? "1" : "0", 1);
}

std::string PlaceholderBuild(const std::string& Name) {
    return std::string(PELTO_BINARY_DIR) + "/placeholder/" + Name + ".exe";
}

} // namespace pelto::test
