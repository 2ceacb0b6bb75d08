/*
 * Sends texts through one hook pointer, which is atomic so that it can be set while other threads
 * translate.
 */
#include "foundation/Translate.h"

#include <atomic>

namespace pelto {
namespace {
std::atomic<TTranslateHook> translateHook{nullptr};
}

void SetTranslateHook(TTranslateHook Hook) {
    translateHook.store(Hook);
}

std::string Tr(std::string_view Text) {
    // Loaded once, so the test and the call see the same hook.
    TTranslateHook hook = translateHook.load();
    return hook ? hook(Text) : std::string(Text);
}

} // namespace pelto
