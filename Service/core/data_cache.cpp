#include "Service/core/data_cache.h"

#include <cstdlib>

#include "debuglog/log.h"
#include "protocol/ids.h"

namespace trv {
namespace {

void TraceRelease(const std::string& text) {
    LOG_AS("CDBStringEntry::~CDBStringEntry", log::kAllocation, "Delete %X",
           static_cast<const void*>(text.data()));
}

}  // namespace

std::optional<std::string> CDataCache::GetStringById(uint32_t id) const {
    const auto entry = m_entries.find(id);
    return entry == m_entries.end() ? std::nullopt : std::optional{entry->second};
}

std::optional<int32_t> CDataCache::GetIntById(uint32_t id) const {
    const auto text = GetStringById(id);
    if (!text)
        return std::nullopt;
    char* end = nullptr;
    const auto value = static_cast<int32_t>(std::strtol(text->c_str(), &end, 10));
    return *end ? std::nullopt : std::optional{value};
}

bool CDataCache::AddStringById(uint32_t id, std::string_view text) {
    const auto [entry, added] = m_entries.emplace(id, text);
    if (added)
        LOG_ALLOCATION("Alloc %d @ %X", sizeof *entry, &*entry);
    return added;
}

void CDataCache::Clear() {
    for (const auto& [id, text] : m_entries)
        TraceRelease(text);
    m_entries.clear();
}

void CDataCache::DropSimAnswers() {
    for (const uint32_t id : {TRV_CMD_GET_ICCID, TRV_CMD_GET_OWN_NUMBER, TRV_CMD_SMS_GET_SERVICE_CENTER}) {
        if (const auto entry = m_entries.find(id); entry != m_entries.end()) {
            TraceRelease(entry->second);
            m_entries.erase(entry);
        }
    }
}

}  // namespace trv
