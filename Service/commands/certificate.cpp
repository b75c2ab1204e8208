// Installing a certificate in the module.

#include "Service/commands/commands.h"
#include "Service/core/catalog.h"
#include "Service/link/at_generic.h"
#include "debuglog/log.h"
#include "platform/files.h"
#include "platform/text.h"

namespace trv {
namespace {

constexpr size_t kMaxCertificateSize = size_t{64} * 1024;

/// The service may read files that the client may not, so nothing of the content reaches the log.
class CCmdInstallCert final : public CCmd {
public:
    using CCmd::CCmd;
    const CmdKind& Kind() const override { return kind::kInstallCert; }

private:
    CmdProcessResult SetupCmd(CommandContext& context) override {
        const auto certificate = ReadCertificate();
        if (!certificate)
            return Fail(context, TRV_INTERNAL_ERROR);
        LOG_INFO("Certificate (size %d)", certificate->size());

        const std::string digits = HexOf(AsBytes(*certificate));
        AddAtCmdToList<CAtCmdSendPDU>(Format("AT*E2INSTALLCERT=%d\r", digits.size()), kAtPrompt);
        AddAtCmdToList<CAtCmdBinary>(AsBytes(digits + "\x1A\r\n"));
        return CMD_PENDING;
    }

    CmdProcessResult BeforeAtCmd(CommandContext& context, size_t) override {
        return FirstAtError() == TRV_NO_ERRORS ? CMD_PENDING : Finish(context);
    }

    CmdProcessResult Finish(CommandContext& context) override {
        if (FirstAtError() == TRV_NO_ERRORS)
            return Respond(context, TRV_NO_ERRORS);
        // Clients get the module's bare number, but its error 0 would read as success.
        const uint32_t number = ModuleErrorNumber(FirstAtError());
        return Fail(context, number == 0 ? TRV_AT_ERROR : number);
    }

    CmdProcessResult OnAborted(CommandContext& context) override { return Fail(context, TRV_INTERNAL_ERROR); }

    std::optional<std::string> ReadCertificate() const {
        if (m_request.payload.empty()) {
            LOG_WARNING("Install certificate doesn't contain payload (payload_size %d)",
                        m_request.payload.size());
            return std::nullopt;
        }
        const std::string path = ToUtf8(FromAnsi(PayloadReader{m_request.payload}.TextOrRest()));
        LOG_INFO("Received install certificate request (path %s)", path);
        // Even looking for a file on another machine would log the service on there.
        if (!os::IsLocalPath(path) || !os::PathExists(path)) {
            LOG_ERROR("Failed getting length.");
            return std::nullopt;
        }
        auto content = os::ReadFile(path, kMaxCertificateSize);
        if (!content)
            LOG_ERROR("Failed reading.");
        return content;
    }
};

}  // namespace

void AddCertificateCommands(Catalog& catalog) {
    catalog.AddRequests<CCmdInstallCert>({TRV_CMD_INSTALL_CERTIFICATE});
}

}  // namespace trv
