/*
 * Logs refused lines up to a limit and counts them all; the destructor reports the remainder.
 */
#include "update/download/RefusedLines.h"

#include "foundation/Format.h"
#include "foundation/Log.h"
#include "update/download/StreamToText.h"

namespace pelto {

TRefusedLines::TRefusedLines(std::string What) : FWhat(std::move(What)) {}

TRefusedLines::~TRefusedLines() {
    // With 13 refusals, ten were logged and this reports 3.
    if (FCount > LoggedLines)
        WriteLog(Format("... and %d more lines refused", FCount - LoggedLines));
}

void TRefusedLines::Refuse(std::string_view Line) {
    if (FCount < LoggedLines)
        WriteLog(Format("Refused %s from server: \"%s\"", FWhat, StreamToText(Line)));
    ++FCount;
}

} // namespace pelto
