#include "report/ReportFailure.h"

namespace pelto {

TReportFailure ReportFailureOf(TSmtpFailure Failure) {
    switch (Failure) {
    case sfNone:
        return rfNone;
    case sfUnreachable:
        return rfUnreachable;
    case sfSecureConnection:
        return rfSecureConnection;
    case sfLoginRefused:
        return rfLoginRefused;
    case sfMailRefused:
        return rfMailRefused;
    case sfOther:
        break;
    }
    return rfOther;
}

} // namespace pelto
