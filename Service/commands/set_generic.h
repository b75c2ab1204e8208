#pragma once

#include "Service/core/cmd.h"

namespace trv {

/// A command that sends one AT command and answers with its result.
class CCmdSetGeneric : public CCmd {
public:
    using CCmd::CCmd;
    /// An internal command that sends this text.
    explicit CCmdSetGeneric(std::string atText) { AddAtCmdToList(std::move(atText)); }
    const CmdKind& Kind() const override { return kind::kSetGeneric; }
    bool LogsAtResults() const override { return false; }

protected:
    /// The text to send; empty when the request is not acceptable.
    virtual std::string BuildAtText(CommandContext& context);

    CmdProcessResult SetupCmd(CommandContext& context) override;
    CmdProcessResult Finish(CommandContext& context) override;

private:
    std::string SetupCmd_SetRssiReporting() const;
    std::string SetupCmd_GpsSuplNotifResp() const;
    std::string SetupCmd_CertificateUnknownResp() const;
    std::string SetupCmd_ProvisioningInstallResp() const;
};

}  // namespace trv
