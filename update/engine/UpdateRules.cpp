/*
 * Turns a kind of device, an update type and a state into yes-or-no answers, so that callers share
 * one reading of the states. Only StartUpdate changes anything: it resets the state and hands the
 * record to the connection thread.
 */
#include "update/engine/UpdateRules.h"

#include "update/engine/ConnectThread.h"

namespace pelto {

bool HasUpdate(TPeltoType Kind, TUpdateType Update) {
    if (Update >= DeviceUpdateCount)
        return false;
    return !(Update == utFlarm && Kind == otPara3);
}

bool IsPending(TUpdateState State) {
    return State == usAvailable || State == usReady || State == usDownloading;
}

bool IsTransferring(TUpdateState State) {
    return State == usDownloading || State == usUpdating;
}

bool IsBusy(TUpdateType Update, TUpdateState State) {
    return IsTransferring(State) || (State == usNone && Update != utVersion);
}

bool RowUnchecked(const TPeltoInfo& Dev, TUpdateType Update) {
    if (Update >= UpdateTypeCount)
        return false;
    const TUpdateState state = Dev.UpdProgress[Update].State;
    // An update offered or under way is a verdict of its own.
    return Dev.Unchecked[Update] && (state == usNone || state == usUpToDate);
}

bool CanStart(TUpdateType Update, TUpdateState State) {
    return State == usAvailable || (State == usReady && Update == utVersion);
}

bool CanStartUnattended(TUpdateType Update, TUpdateState State) {
    return Update == utVersion ? State == usReady : State == usAvailable;
}

bool StartUpdate(TConnectThread& Conn, const std::shared_ptr<TPeltoInfo>& Dev, TUpdateType Update,
                 const TOnEndEvent& OnFinished) {
    // Update indexes the device's arrays unchecked, so the caller keeps it in range.
    if (!Dev || !Dev->Update[Update])
        return false;
    // Stored before the hand-over, since afterwards it could overwrite a state the run had already
    // reported.
    Dev->UpdProgress[Update].State = usNone;
    Conn.UpdatePelto(Dev, Dev->Update[Update], OnFinished);
    return true;
}

} // namespace pelto
