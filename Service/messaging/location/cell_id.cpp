#include "Service/messaging/location/cell_id.h"

#include <zlib.h>

#include <cmath>
#include <cstdlib>

#include "Service/core/internet.h"
#include "Service/core/module_state.h"
#include "Service/core/settings.h"
#include "Service/messaging/location/orbits_host.h"
#include "debuglog/log.h"
#include "platform/clock.h"
#include "platform/http/http.h"
#include "platform/text.h"

namespace trv {
namespace {

constexpr size_t kMaxReplyBytes = 511;
constexpr size_t kMaxRequestChars = 511;
constexpr char kUploadPath[] = "/cgi-bin/cf_logger.cgi";

bool WithLac(int32_t serviceType) {
    return serviceType == 17 || serviceType == 18;
}

bool WithoutLac(int32_t serviceType) {
    return serviceType == 33 || serviceType == 34;
}

/// A hexadecimal text of the module as a decimal one; an empty text stays empty.
std::string Decimal(const std::string& hex) {
    if (hex.empty() || hex.size() > 8 || !IsHexDigits(hex))
        return {};
    return std::to_string(std::strtoul(hex.c_str(), nullptr, 16));
}

std::string Setting(const TextSetting& setting) {
    return CGlobalSettings::Read(setting).value_or("");
}

/// What both requests take from the module state; nothing when a part is missing.
struct Cell {
    std::string id, lac, mcc, mnc, imeiPrefix;
    int32_t serviceType = 0;
};

std::optional<Cell> CellOf(const CModuleState& state, const char* caller, const char* noImei) {
    Cell cell{Decimal(state.GetCellId()),          Decimal(state.GetLac()),
              state.GetOperatorMcc().value_or(""), state.GetOperatorMnc().value_or(""),
              state.GetImei().substr(0, 8),        state.GetServiceType()};
    if (cell.imeiPrefix.empty()) {
        LOG_AS(caller, log::kError, "%s", noImei);
        return std::nullopt;
    }
    if (state.GetImsi().empty()) {
        LOG_AS(caller, log::kError, "No IMSI available");
        return std::nullopt;
    }
    // They go into the request as they are, so they must be numbers.
    for (const std::string* part : {&cell.mcc, &cell.mnc, &cell.imeiPrefix, &cell.id}) {
        if (part->empty() || !IsDigits(*part))
            return std::nullopt;
    }
    if (WithLac(cell.serviceType) && cell.lac.empty())
        return std::nullopt;
    return cell;
}

os::HttpResult CallCellService(const std::string& host, const std::string& pathAndQuery, const char* agent,
                               const TextSetting& passwordSetting, const os::HttpServiceCall& base) {
    os::HttpServiceCall call = base;
    call.userName = Setting(setting::CellIdUserName);
    call.password = Setting(passwordSetting);
    os::Event never{os::Event::ManualReset};
    const os::HttpRequest request{"https://" + host + pathAndQuery, agent,
                                  internet::GetProxyFromSettings().value_or(""), kMaxReplyBytes};
    return os::HttpCallService(request, call, never);
}

/// The log line of WinHTTP's step that failed.
void LogFailure(const char* caller, const os::HttpResult& result) {
    switch (result.failure) {
    case os::HttpFailure::Session:
        LOG_AS(caller, log::kError, "WinHttpOpen error: %d", result.error);
        break;
    case os::HttpFailure::Connect:
        LOG_AS(caller, log::kError, "WinHttpConnect error: %d", result.error);
        break;
    case os::HttpFailure::OpenRequest:
        LOG_AS(caller, log::kError, "WinHttpOpenRequest error: %d", result.error);
        break;
    case os::HttpFailure::UserName:
        LOG_AS(caller, log::kError, "Error in WinHttpSetOption WINHTTP_OPTION_USER_NAME:%ld\n", result.error);
        break;
    case os::HttpFailure::Password:
        LOG_AS(caller, log::kError, "Error in WinHttpSetOption WINHTTP_OPTION_PASSWORD:%ld\n", result.error);
        break;
    case os::HttpFailure::Send:
        LOG_AS(caller, log::kError, "WinHttpSendRequest error: %d", result.error);
        break;
    case os::HttpFailure::Receive:
    case os::HttpFailure::Headers:
        LOG_AS(caller, log::kError, "WinHttpReceiveResponse error: %d", result.error);
        break;
    case os::HttpFailure::QueryData:
        LOG_AS(caller, log::kError, "WinHttpQueryDataAvailable error: %d", result.error);
        break;
    default:
        LOG_AS(caller, log::kError, "WinHttpReadData error: %d", result.error);
        break;
    }
}

/// A number of the reply, which must be one and lie within `limit`.
std::optional<double> Coordinate(std::string_view& rest, double limit) {
    const size_t end = std::min(rest.find(','), rest.size());
    const auto value = ParseDecimal(rest.substr(0, end));
    rest.remove_prefix(end);
    if (!value || !std::isfinite(*value) || *value < 0 || *value > limit)
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::string> ParseCellLocation(std::string_view reply, std::string_view cellId) {
    size_t at = reply.find(cellId);
    if (cellId.empty() || at == reply.npos)
        return std::nullopt;
    std::string_view rest = reply.substr(at);
    for (int comma = 0; comma < 4; ++comma) {
        at = rest.find(',');
        if (at == rest.npos)
            return std::nullopt;
        rest.remove_prefix(at + 1);
    }
    const auto hemisphere = [&rest](char negative, char positive) {
        if (!rest.starts_with('-'))
            return positive;
        rest.remove_prefix(1);
        return negative;
    };
    const char latitudeSide = hemisphere('S', 'N');
    const auto latitude = Coordinate(rest, 90);
    if (!latitude || !rest.starts_with(','))
        return std::nullopt;
    rest.remove_prefix(1);
    const char longitudeSide = hemisphere('W', 'E');
    // The reply may go on after the longitude.
    rest = rest.substr(0, rest.find_first_of(",\r\n "));
    const auto longitude = Coordinate(rest, 180);
    if (!longitude)
        return std::nullopt;
    return Format("\"%f\",\"%c\",\"%f\",\"%c\"", *latitude, latitudeSide, *longitude, longitudeSide);
}

std::optional<Bytes> GzipRecord(std::string_view record) {
    // The same stream as zlib's gzip file functions write, made in memory: the user's position never lies in a
    // file.
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    Bytes out(deflateBound(&stream, static_cast<uLong>(record.size())) + 32);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(record.data()));
    stream.avail_in = static_cast<uInt>(record.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        return std::nullopt;
    return out;
}

std::optional<std::string> LongTermOrbits::GetLocation(const std::string& host, const CModuleState& state) {
    static constexpr char kName[] = "CLongTermOrbits::GetLocation";
    // There is no lookup host by default: without the setting nobody is asked.
    if (host.empty())
        return std::nullopt;
    const auto cell = CellOf(state, kName, "IMEI null or not available");
    if (!cell)
        return std::nullopt;
    std::string query;
    if (WithLac(cell->serviceType))
        query = Format("/conv.pl?CellID=%s&LAC=%s&MNC=%s&MCC=%s&IMEI=%s", cell->id, cell->lac, cell->mnc,
                       cell->mcc, cell->imeiPrefix);
    else if (WithoutLac(cell->serviceType))
        query = Format("/conv.pl?CellID=%s&MNC=%s&MCC=%s&IMEI=%s", cell->id, cell->mnc, cell->mcc,
                       cell->imeiPrefix);
    else
        return std::nullopt;
    if (query.size() > kMaxRequestChars)
        return std::nullopt;

    static constexpr char kLookup[] = "GetLocationFromCellID";
    LOG_AS(kLookup, log::kInfo, "Sending: %s", query);
    os::HttpResult result = CallCellService(host, query, "NIST", setting::CellIdLookupPassword, {});
    // A longer reply is only read as far as the buffer goes.
    if (result.failure != os::HttpFailure::None && result.failure != os::HttpFailure::TooLarge) {
        LogFailure(kLookup, result);
        return std::nullopt;
    }
    LOG_AS(kLookup, log::kInfo, "dwNumberOfBytesAvailable %d", static_cast<int>(result.body.size()));
    if (!result.body.empty())
        LOG_AS(kLookup, log::kInfo, "%s", result.body);
    if (result.status != 200) {
        LOG_AS(kLookup, log::kError, "Request failed, status code %d", result.status);
        return std::nullopt;
    }
    auto location = ParseCellLocation(result.body, cell->id);
    if (!location)
        LOG_AS(kName, log::kError, "No CellID information found");
    return location;
}

bool LongTermOrbits::SaveLocation(const CModuleState& state, const GpsPosition& position) {
    static constexpr char kName[] = "CLongTermOrbits::SaveLocation";
    // The upload discloses where the user is: it goes only to a host that was set up for it.
    const std::string host = Setting(setting::CellIdUploadServer);
    if (host.empty())
        return false;
    const auto cell = CellOf(state, kName, "IMEI null, or not available");
    if (!cell)
        return false;
    const os::LocalTime now = os::Now();
    const double latitude = position.latitudeHemisphere == 'N' ? position.latitude : -position.latitude;
    const double longitude = position.longitudeHemisphere == 'E' ? position.longitude : -position.longitude;
    std::string record;
    if (WithLac(cell->serviceType))
        record = Format(
            "imei=%s,time=%02d/%02d/%d %02d:%02d:%02d,mcc=%s,cid=%s,mnc=%s,lac=%s,longitude=%f,"
            "latitude=%f,altitude=%d,horzAccuracy=%d,vertAccuracy=%d\r",
            cell->imeiPrefix, now.day, now.month, now.year, now.hour, now.minute, now.second, cell->mcc,
            cell->id, cell->mnc, cell->lac, longitude, latitude, position.altitude, position.horizontalAccuracy,
            position.verticalAccuracy);
    else if (WithoutLac(cell->serviceType))
        record = Format(
            "imei=%s,time=%02d/%02d/%d %02d:%02d:%02d,mcc=%s,cid=%s,mnc=%s,longitude=%f,"
            "latitude=%f,altitude=%d,horzAccuracy=%d,vertAccuracy=%d\r",
            cell->imeiPrefix, now.day, now.month, now.year, now.hour, now.minute, now.second, cell->mcc,
            cell->id, cell->mnc, longitude, latitude, position.altitude, position.horizontalAccuracy,
            position.verticalAccuracy);
    else
        return false;
    if (record.size() > kMaxRequestChars)
        return false;

    static constexpr char kUpload[] = "SaveLocationToCellID";
    LOG_AS(kUpload, log::kInfo, "Sending: %s", record);
    const auto body = GzipRecord(record);
    if (!body)
        return false;
    const os::HttpResult result = CallCellService(
        host, kUploadPath, "Ambrix/0.94", setting::CellIdUploadPassword,
        {.header = "Content-Type:application/octet-stream", .body = std::string{AsText(*body)}});
    if (result.failure != os::HttpFailure::None) {
        LogFailure(kUpload, result);
        return false;
    }
    LOG_AS(kUpload, log::kInfo, "dwNumberOfBytesAvailable %d", static_cast<int>(result.body.size()));
    if (result.body != "OK")
        LOG_AS(kUpload, log::kInfo, "%s", result.body);
    return result.status == 200;
}

}  // namespace trv
