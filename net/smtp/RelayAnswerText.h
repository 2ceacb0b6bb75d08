#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelto {

// What of a relay's answer line may be logged or shown. A relay may quote what the client
// sent, the login included, so:
// - during the login (AUTH), only the reply code: the texts of those answers are never
//   shown, whatever they hold;
// - otherwise the line with every run of text that holds one of the secrets, as it is or
//   base64-encoded, replaced by "(hidden)".
std::string LoginAnswerText(std::string_view Line);
std::string AnswerWithoutSecrets(std::string_view Line, const std::vector<std::string>& Secrets);

} // namespace pelto
