#pragma once

// What all API methods do alike: send a request, log its failure, map its error and store the outputs.

#include <algorithm>
#include <span>

#include "SDK/api_object.h"
#include "SDK/api_string.h"
#include "SDK/command_handler.h"
#include "SDK/subscriptions.h"
#include "debuglog/log.h"

namespace trv {

/// A value of the service and what the client is told for it.
struct Translation {
    uint32_t core, api;
};
std::optional<uint32_t> ToApi(std::span<const Translation> table, uint32_t core);
std::optional<uint32_t> ToCore(std::span<const Translation> table, uint32_t api);

/// One call of a synchronous method, under the name that it has in the log.
class Method {
public:
    using FailureLog = void (*)(const char* method, ErrorCode error);

    explicit Method(const char* name) : m_name(name) {}
    /// With a log line of its own for a failure; the format gets the error's name.
    Method(const char* name, FormatString<std::string> failureText)
        : m_name(name), m_failureText(failureText) {}
    Method(const char* name, FailureLog failureLog) : m_name(name), m_failureLog(failureLog) {}

    const char* Name() const { return m_name; }

    /// To be called inside Guarded().
    Answer Ask(RequestId id, Bytes payload = {}, std::optional<uint32_t> timeoutMs = {}) const;

    // Whole methods, for the requests and answers that many have in common.
    MbnResult Tell(RequestId id, std::initializer_list<uint32_t> words = {}) const noexcept;
    MbnResult GetText(RequestId id, MbnString* text) const noexcept;
    MbnResult GetWords(RequestId id, std::initializer_list<uint32_t*> outputs) const noexcept;
    /// Gives the word at `position` to `use`, whose result is the method's.
    template <class Use>
    MbnResult UseWord(RequestId id, size_t position, Use use) const noexcept {
        return Guarded([&] {
            Answer in = Ask(id);
            in.Raw(position * sizeof(uint32_t));
            const uint32_t word = in.U32();
            return in.Result() ? in.Result() : use(word);
        });
    }

private:
    const char* m_name;
    std::optional<FormatString<std::string>> m_failureText;
    FailureLog m_failureLog = nullptr;
};

/// Reads one 8-bit text for each output, and stores them only when the whole answer is good.
MbnResult GiveTexts(Answer& in, std::initializer_list<MbnString*> outputs);

/// Stores a record that was read from the answer, when the answer is good.
template <class Record>
MbnResult GiveRecord(Answer& in, Record* output, const std::type_identity_t<Record>& record) {
    return in.Result() ? in.Result() : Give(output, record);
}

/// The convention of the list methods. `make` builds an element that owns its memory, and `hand` turns that
/// into the client's without failing, so that a failure leaves the array untouched.
template <class Entry, class Element, class Count, class Make, class Hand>
MbnResult GiveList(const std::vector<Entry>& entries, Element* array, Count* count, Make make, Hand hand) {
    if (!count)
        return E_INVALIDARG;
    if (!array)
        return Give(count, static_cast<Count>(entries.size()));

    const size_t stored = std::min<size_t>(entries.size(), std::max<Count>(*count, 0));
    std::vector<decltype(make(entries[0]))> made;
    for (size_t i = 0; i < stored; ++i)
        made.push_back(make(entries[i]));
    std::transform(made.begin(), made.end(), array, hand);
    return Give(count, static_cast<Count>(stored));
}

/// An entry of the phonebook or of the SMS filters.
template <class Text>
struct IndexedTexts {
    int32_t index;
    Text first, second;
};

template <class Text, class Element, class Count>
MbnResult GiveList(const std::vector<IndexedTexts<Text>>& entries, Element* array, Count* count) {
    using Made = IndexedTexts<ApiString>;
    return GiveList(
        entries, array, count,
        [](const auto& entry) {
            return Made{entry.index, ApiString{entry.first}, ApiString{entry.second}};
        },
        [](Made& made) {
            return Element{made.index, made.first.Release(), made.second.Release()};
        });
}

/// A request id with its name; write {NAMED(TRV_CMD_...)}.
struct NamedRequest {
    RequestId id;
    const char* name;
};

/// Logs how the send of a request went, and maps the error.
MbnResult CheckErrorCode(const char* function, const char* request, ErrorCode error,
                         log::Level successLevel = log::kInfo, log::Level failureLevel = log::kError);

/// Who gets the completions of a family of asynchronous methods, and what the log says when nobody does.
/// A text may begin with "%s" for the function's name.
struct Audience {
    MBN_EVENT_TYPE type;
    const char* missingAtStart;
    const char* missingAtEnd = "Corresponding event subscription not found.\n";
    MBN_EVENT_TYPE fallback = type;

    /// For the method, before it sends.
    bool IsPresent(const char* method) const;
    void LogMissingAtEnd(const char* function) const;

    /// Lets `call` call the subscriber, when there is one.
    template <class Events, class Call>
    void Deliver(const char* function, Call call) const {
        if (const Subscriber<Events> subscriber{type, fallback})
            call(subscriber);
        else
            LogMissingAtEnd(function);
    }

    /// The usual completion: it calls `slot` with the object, the request id and the mapped error.
    template <class Events, class Interface>
    CompletionFunction Completion(const char* function,
                                  MbnResult (Events::*slot)(Interface*, uint32_t, MbnResult),
                                  std::type_identity_t<Interface>* object,
                                  MbnResult (*map)(ErrorCode) = ConvertTrvError2MbnError) const;
};

void CheckCallback(const char* function, MbnResult result);

template <class Events, class Interface>
CompletionFunction Audience::Completion(const char* function,
                                        MbnResult (Events::*slot)(Interface*, uint32_t, MbnResult),
                                        std::type_identity_t<Interface>* object,
                                        MbnResult (*map)(ErrorCode)) const {
    return [=, audience = *this](Answer& answer) {
        const MbnResult status = map(answer.Error());
        audience.Deliver<Events>(function, [&](const Subscriber<Events>& subscriber) {
            CheckCallback(function, (*subscriber.*slot)(object, answer.RequestId(), status));
        });
    };
}

}  // namespace trv
