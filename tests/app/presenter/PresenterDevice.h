#pragma once

#include "foundation/PeltoInfo.h"
#include "foundation/PeltoUpdateInfo.h"
#include "update/engine/UpdateSession.h"

#include <memory>
#include <string>
#include <vector>

namespace pelto::test {

// A Pelto at Drive with software 5.3 whose rows are all up to date until Offer.
inline std::shared_ptr<TPeltoInfo> PresenterDevice(const std::string& Drive,
                                                   TPeltoType Kind = otRegular) {
    auto dev = std::make_shared<TPeltoInfo>();
    dev->DriveLetter = Drive;
    dev->SoftwareType = Kind;
    dev->SoftwareVersion = 5.3;
    for (auto& progress : dev->UpdProgress)
        progress.State = usUpToDate;
    return dev;
}

// A record of version 5.9 with Files for Type, its row in State.
inline TPeltoUpdateInfo* Offer(TPeltoInfo& Dev, TUpdateType Type,
                               std::vector<std::string> Files = {},
                               TUpdateState State = usAvailable) {
    auto record = std::make_shared<TPeltoUpdateInfo>();
    record->UpdateType = Type;
    record->SoftwareType = Dev.SoftwareType;
    record->UpdateVersion = 5.9;
    record->UpdateFiles = std::move(Files);
    Dev.AttachUpdate(Type, record);
    Dev.UpdProgress[Type].State = State;
    return record.get();
}

// The devices a front end shows, each reported in the first pass.
inline std::vector<TSessionDevice> Shown(const std::vector<std::shared_ptr<TPeltoInfo>>& Devs) {
    std::vector<TSessionDevice> shown;
    for (const auto& dev : Devs) {
        TSessionDevice& entry = shown.emplace_back();
        entry.Dev = dev;
    }
    return shown;
}

} // namespace pelto::test
