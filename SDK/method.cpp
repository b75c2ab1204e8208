#include "SDK/method.h"

namespace trv {
namespace {

void LogAudience(const char* function, std::string_view text) {
    if (text.starts_with("%s"))
        LOG_AS(function, log::kError, "%s%s", function, text.substr(2));
    else
        LOG_AS(function, log::kError, "%s", text);
}

}  // namespace

std::optional<uint32_t> ToApi(std::span<const Translation> table, uint32_t core) {
    const auto row = std::ranges::find(table, core, &Translation::core);
    return row == table.end() ? std::nullopt : std::optional{row->api};
}

std::optional<uint32_t> ToCore(std::span<const Translation> table, uint32_t api) {
    const auto row = std::ranges::find(table, api, &Translation::api);
    return row == table.end() ? std::nullopt : std::optional{row->core};
}

Answer Method::Ask(RequestId id, Bytes payload, std::optional<uint32_t> timeoutMs) const {
    Answer answer = CommandHandler::SendSyncRequest(id, std::move(payload), timeoutMs);
    if (answer.Error() == TRV_NO_ERRORS)
        return answer;
    if (m_failureLog)
        m_failureLog(m_name, answer.Error());
    else if (m_failureText)
        LOG_AS(m_name, log::kWarning, *m_failureText, TrvError2String(answer.Error()));
    else
        LOG_AS(m_name, log::kWarning, "%s: error %d received.\n", m_name, answer.Result());
    return answer;
}

MbnResult Method::Tell(RequestId id, std::initializer_list<uint32_t> words) const noexcept {
    return Guarded([&] {
        PayloadWriter out;
        for (const uint32_t word : words)
            out.U32(word);
        return Ask(id, out.Take()).Result();
    });
}

MbnResult Method::GetText(RequestId id, MbnString* text) const noexcept {
    return Guarded([&] {
        Answer in = Ask(id);
        return GiveTexts(in, {text});
    });
}

MbnResult Method::GetWords(RequestId id, std::initializer_list<uint32_t*> outputs) const noexcept {
    return Guarded([&] {
        Answer in = Ask(id);
        PayloadReader words{in.Raw(outputs.size() * sizeof(uint32_t))};
        if (in.Result() == MBN_OK) {
            for (uint32_t* output : outputs)
                Give(output, words.U32());
        }
        return in.Result();
    });
}

MbnResult GiveTexts(Answer& in, std::initializer_list<MbnString*> outputs) {
    std::vector<ApiString> texts;
    while (texts.size() < outputs.size())
        texts.emplace_back(in.Text());
    if (in.Result() == MBN_OK) {
        for (size_t i = 0; i < texts.size(); ++i)
            GiveString(outputs.begin()[i], texts[i]);
    }
    return in.Result();
}

MbnResult CheckErrorCode(const char* function, const char* request, ErrorCode error, log::Level successLevel,
                         log::Level failureLevel) {
    LOG_AS(function, error ? failureLevel : successLevel, "Send %s: %s.\n", request, TrvError2String(error));
    return ConvertTrvError2MbnError(error);
}

bool Audience::IsPresent(const char* method) const {
    if (IsSubscribed(type) || IsSubscribed(fallback))
        return true;
    LogAudience(method, missingAtStart);
    return false;
}

void Audience::LogMissingAtEnd(const char* function) const {
    LogAudience(function, missingAtEnd);
}

void CheckCallback(const char* function, MbnResult result) {
    if (result != MBN_OK)
        LOG_AS(function, log::kError, "Callback error.\n");
}

}  // namespace trv
