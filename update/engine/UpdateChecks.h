#pragma once

#include "foundation/PeltoInfo.h"
#include "foundation/PeltoTypes.h"
#include "foundation/PeltoUpdateInfo.h"

#include <memory>
#include <string>
#include <vector>

namespace pelto {

class THttpClient;
struct TServerAccess;

// The records that the checks of one pass create, held by the pass until its end; those no
// device holds then go with the list.
using TUpdateList = std::vector<std::shared_ptr<TPeltoUpdateInfo>>;

// The checks of the connection thread for a newly found device. Each attaches the record it
// finds (and adds it to Updates) and sets the kind's state to usAvailable; none raises. Each
// answers whether it could decide: false when what it compares with could not be had (no
// version or catalogue from the server, a device or server that failed it), so that its
// state says nothing. A check may be made again on a device the window shows, once what it
// compares with has arrived: its stores to the device are made on the user-interface thread.
// An update cut short between putting its new files in place and deleting what they replace
// (an older airspace of the region, an older FlarmNet file, a combined map that its maps now
// complete) is found pending again, so that the next update finishes it.

// The first utVersion record of Updates for that kind, or null.
std::shared_ptr<TPeltoUpdateInfo> FindVersionUpdate(TPeltoType Kind, const TUpdateList& Updates);
[[nodiscard]] bool CheckVersionUpdate(TPeltoVersions Versions, TUpdateList& Updates,
                                      TPeltoInfo& Dev);
[[nodiscard]] bool CheckAirspaceUpdate(const std::vector<std::string>& Catalogue,
                                       TUpdateList& Updates, TPeltoInfo& Dev);
[[nodiscard]] bool CheckFlarmUpdate(const std::string& LatestFlarm, TUpdateList& Updates,
                                    TPeltoInfo& Dev);
// Http is the connection thread's client, used with the pass's Access for the completeness
// test of each map file found on a drive.
[[nodiscard]] bool CheckMapsUpdate(const std::vector<std::string>& Catalogue, TUpdateList& Updates,
                                   TPeltoInfo& Dev, THttpClient& Http, const TServerAccess& Access);

// The current local date and time as a day count from 1899-12-30 (fraction = time of day).
double NowAsDateTime();

} // namespace pelto
