#pragma once

#include "foundation/PeltoInfo.h"
#include "foundation/PeltoTypes.h"
#include "foundation/TransferEvents.h"

namespace pelto {

class TConnectThread;

// The product's rules about a device's updates, the same for the connection thread, the
// window and pelto-cli.

// Whether a device of that kind can have the update at all: every kind gets software,
// airspace and maps; the paragliding Pelto 3 carries no FLARM radar and so no FlarmNet.
bool HasUpdate(TPeltoType Kind, TUpdateType Update);

// Whether the update still waits to be installed: offered, downloaded, or being downloaded
// by the automatic software download.
bool IsPending(TUpdateState State);

// Whether a download or a copy runs, with its progress.
bool IsTransferring(TUpdateState State);

// Whether the update has been started and has not ended: just started (no progress yet),
// downloading or copying. For the software, usNone says instead that the latest versions
// are unknown.
bool IsBusy(TUpdateType Update, TUpdateState State);

// Whether the update's check on Dev could not decide (nothing to compare with, or an error)
// and nothing since gave it a state of its own: its state is no verdict, and above all no
// "up to date".
bool RowUnchecked(const TPeltoInfo& Dev, TUpdateType Update);

// Whether the user may start the update in that state: an offered update, or the software
// once its installer is downloaded.
bool CanStart(TUpdateType Update, TUpdateState State);

// Whether the update can run to its end unattended now: the software only once its
// installer is on this computer (the connection thread downloads it), the others when
// offered.
bool CanStartUnattended(TUpdateType Update, TUpdateState State);

// Starting an update of Dev: nothing without a record of that kind; otherwise the state
// goes back to usNone (started, no progress reported yet) and the connection thread runs
// it. OnFinished runs on the user-interface thread when it ends. On the user-interface
// thread; returns whether it started.
[[nodiscard]] bool StartUpdate(TConnectThread& Conn, const std::shared_ptr<TPeltoInfo>& Dev,
                               TUpdateType Update, const TOnEndEvent& OnFinished);

} // namespace pelto
