#pragma once

#include <optional>

#include "installer/sysprobe/commands/pelm_object.h"
#include "installer/sysprobe/utility/moravid_client.h"

namespace trv::sysprobe {

struct DockState {
    bool docked;
    bool secondFlag;
    uint32_t word;
};

/// The optional features that the BIOS reports.
class CFeature final : public CmoravidClient, public PelmObject {
public:
    CFeature();

    // A query fails only when the BIOS could not be called. When the BIOS answers with an error, the feature
    // counts as absent and the next query asks again.
    using Query = HResult (CFeature::*)(bool& supported);
    HResult IsEfiSwiftpane2Supported(bool& supported);
    HResult IsEfiSwiftpane3Supported(bool& supported);
    HResult IsEfiRapidglass3Supported(bool& supported);
    HResult IsWebCamSupported(bool& supported);
    HResult IsPbProductivitySupported(bool& supported);
    HResult IsFVESupported(bool& supported);
    HResult IsUUKSupported(bool& supported);
    HResult IsTarnKeyhavenSupported(bool& supported);

    HResult GetDockState(DockState& state) const;

    HResult TypeOfGet(Name command, VarType* type) const override;
    HResult TypeOfSet(Name command, VarType* type) const override;
    HResult TypeOfExecute(Name command, VarType* argumentType, VarType* resultType) const override;
    HResult Get(Name command, Value* value) override;
    HResult Set(Name command, const Value& value) override;
    HResult Execute(Name command, const Value& argument, Value* result) override;
    bool IsSignatureCheckRequired(CommandKind kind, CommandId) const override {
        return kind == CommandKind::Execute;
    }

private:
    struct Security {
        bool fve, keyhaven, uuk;
    };

    HResult GetFeatures();
    HResult GetSecurityFeatures();
    HResult QueryFeature(const char* query, unsigned bit, bool& supported);
    HResult QuerySecurity(const char* query, bool Security::*feature, bool& supported);
    HResult Answer(CommandId id, Value& value);

    std::optional<uint16_t> m_features;
    std::optional<Security> m_security;
};

}  // namespace trv::sysprobe
