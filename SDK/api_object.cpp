#include "SDK/api_object.h"

#include "SDK/trelvane_connection.h"

namespace trv {

ApiObject::ApiObject() : m_marker(TrelvaneConnection::GetInstance().Open() ? kAlive : kDead) {}

void ApiObject::DropClientShare() {
    // A callback and the owner may both release the object; a singleton has no share to drop.
    if (m_released.exchange(true) || !m_clientShare)
        return;
    m_marker = kDead;
    const auto last = std::move(m_clientShare);
}

}  // namespace trv
