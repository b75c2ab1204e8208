#include "platform/http/connectivity.h"

#include "platform/windows/win32.h"

#include <iphlpapi.h>
#include <wininet.h>

namespace trv::os {

bool IsConnectedToInternet() {
    DWORD kind = 0;
    return InternetGetConnectedState(&kind, 0);
}

struct AddressWatch::Native {
    OVERLAPPED request{};
    HANDLE notifier = nullptr;  ///< The system's own: it must not be closed.
    bool armed = false;
};

AddressWatch::AddressWatch(Event& changed) : m_native(std::make_unique<Native>()) {
    m_native->request.hEvent = changed.GetNative().handle.Get();
}

AddressWatch::~AddressWatch() {
    if (!m_native->armed || HasOverlappedIoCompleted(&m_native->request))
        return;
    // The system writes to the record once more when it ends the request.
    CancelIo(m_native->notifier);
    WaitForSingleObject(m_native->request.hEvent, 1000);
    if (!HasOverlappedIoCompleted(&m_native->request))
        static_cast<void>(m_native.release());
}

int AddressWatch::Arm() {
    const DWORD error = NotifyAddrChange(&m_native->notifier, &m_native->request);
    m_native->armed = error == ERROR_IO_PENDING;
    return m_native->armed ? 0 : static_cast<int>(error);
}

}  // namespace trv::os
