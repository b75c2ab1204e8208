#include "installer/sysprobe/moravid/windows/server.h"
#include "platform/files.h"

namespace trv::sysprobe {
namespace {

constexpr GUID kLibraryId{0x6B1E7C53, 0x93A4, 0x4D0F, {0xA7, 0x3B, 0x2C, 0x58, 0xE1, 0x94, 0x6D, 0x07}};
constexpr WORD kMajorVersion = 1;
constexpr WORD kMinorVersion = 0;
constexpr SYSKIND kSystem = sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32;
constexpr int kDispatchSlots = 7;

std::wstring LibraryPath() {
    return os::ToWide(os::JoinPath(os::ProgramFolder(), "moravid.tlb"));
}

/// The type library calls take their names as writable texts, but only read them.
LPOLESTR Name(const wchar_t* name) {
    return const_cast<LPOLESTR>(name);
}

ELEMDESC Parameter(VARTYPE type, USHORT direction, TYPEDESC* target = nullptr) {
    ELEMDESC parameter{};
    parameter.tdesc.vt = type;
    parameter.tdesc.lptdesc = target;
    parameter.paramdesc.wParamFlags = direction;
    return parameter;
}

bool DeriveFromDispatch(ICreateTypeInfo& type) {
    os::ComPtr<ITypeLib> standard;
    os::ComPtr<ITypeInfo> dispatch;
    HREFTYPE reference = 0;
    return SUCCEEDED(LoadTypeLib(L"stdole2.tlb", standard.Put())) &&
           SUCCEEDED(standard->GetTypeInfoOfGuid(IID_IDispatch, dispatch.Put())) &&
           SUCCEEDED(type.AddRefTypeInfo(dispatch.Get(), &reference)) &&
           SUCCEEDED(type.AddImplType(0, reference));
}

bool AddMethod(ICreateTypeInfo& type) {
    TYPEDESC number{.vt = VT_UI4};
    TYPEDESC variant{.vt = VT_VARIANT};
    const ELEMDESC count = Parameter(VT_UI4, PARAMFLAG_FIN);
    ELEMDESC parameters[] = {count,
                             count,
                             count,
                             count,
                             Parameter(VT_PTR, PARAMFLAG_FIN | PARAMFLAG_FOUT, &number),
                             Parameter(VT_PTR, PARAMFLAG_FIN, &variant),
                             Parameter(VT_PTR, PARAMFLAG_FIN | PARAMFLAG_FOUT, &variant)};
    LPOLESTR names[] = {Name(L"zvkExecMethodEx"), Name(L"dwCmd"),       Name(L"dwType"),
                        Name(L"dwSizeIn"),        Name(L"dwSizeOut"),   Name(L"lpdwRetCode"),
                        Name(L"lpVarDataIn"),     Name(L"lpVarDataOut")};
    FUNCDESC method{.memid = 1,
                    .lprgelemdescParam = parameters,
                    .funckind = FUNC_PUREVIRTUAL,
                    .invkind = INVOKE_FUNC,
                    .callconv = CC_STDCALL,
                    .cParams = ARRAYSIZE(parameters),
                    .oVft = kDispatchSlots * sizeof(void*),
                    .elemdescFunc = Parameter(VT_HRESULT, PARAMFLAG_NONE)};
    return SUCCEEDED(type.AddFuncDesc(0, &method)) &&
           SUCCEEDED(type.SetFuncAndParamNames(0, names, ARRAYSIZE(names)));
}

bool WriteLibrary(const std::wstring& path) {
    os::ComPtr<ICreateTypeLib2> library;
    os::ComPtr<ICreateTypeInfo> type;
    return SUCCEEDED(CreateTypeLib2(kSystem, path.c_str(), library.Put())) &&
           SUCCEEDED(library->SetGuid(kLibraryId)) && SUCCEEDED(library->SetName(Name(L"moravidLib"))) &&
           SUCCEEDED(library->SetVersion(kMajorVersion, kMinorVersion)) &&
           SUCCEEDED(library->SetLcid(LOCALE_NEUTRAL)) &&
           SUCCEEDED(library->CreateTypeInfo(Name(L"IzvkCallBiosEx"), TKIND_INTERFACE, type.Put())) &&
           SUCCEEDED(type->SetGuid(IID_IzvkCallBiosEx)) && DeriveFromDispatch(*type.Get()) &&
           AddMethod(*type.Get()) &&
           SUCCEEDED(type->SetTypeFlags(TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE)) &&
           SUCCEEDED(type->LayOut()) && SUCCEEDED(library->SaveAllChanges());
}

}  // namespace

bool RegisterTypeLibrary() {
    const std::wstring path = LibraryPath();
    os::ComPtr<ITypeLib> library;
    return WriteLibrary(path) && SUCCEEDED(LoadTypeLibEx(path.c_str(), REGKIND_REGISTER, library.Put()));
}

void UnregisterTypeLibrary() {
    UnRegisterTypeLib(kLibraryId, kMajorVersion, kMinorVersion, LOCALE_NEUTRAL, kSystem);
    DeleteFileW(LibraryPath().c_str());
}

HRESULT LoadInterfaceDescription(ITypeInfo** description) {
    os::ComPtr<ITypeLib> library;
    const HRESULT result =
        LoadRegTypeLib(kLibraryId, kMajorVersion, kMinorVersion, LOCALE_NEUTRAL, library.Put());
    return FAILED(result) ? result : library->GetTypeInfoOfGuid(IID_IzvkCallBiosEx, description);
}

}  // namespace trv::sysprobe
