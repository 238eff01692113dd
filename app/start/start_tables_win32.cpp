#include "app/start/start_tables.h"
#include "platform/utf.h"

#include <windows.h>

#include <wincred.h>

namespace vumo::app {

namespace {

class WindowsCredentials final : public CredentialStore {
public:
    Result<std::optional<Credential>> read(std::string const& target) const override
    {
        PCREDENTIALW found = nullptr;
        if (!CredReadW(to_wide_nul(target).c_str(), CRED_TYPE_GENERIC, 0, &found)) {
            DWORD const error = GetLastError();
            if (error == ERROR_NOT_FOUND)
                return std::optional<Credential>();
            return Error::from_win32(error, "CredReadW");
        }
        Credential credential;
        if (found->UserName)
            credential.user = to_utf8(found->UserName);
        credential.secret.assign(reinterpret_cast<char const*>(found->CredentialBlob), found->CredentialBlobSize);
        CredFree(found);
        return std::optional<Credential>(std::move(credential));
    }

    Result<void> write(std::string const& target, Credential const& credential) override
    {
        std::wstring name = to_wide_nul(target);
        std::wstring user = to_wide_nul(credential.user);
        CREDENTIALW record {};
        record.Type = CRED_TYPE_GENERIC;
        record.TargetName = name.data();
        record.UserName = user.data();
        record.CredentialBlobSize = static_cast<DWORD>(credential.secret.size());
        record.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(credential.secret.data()));
        // Kept for the user on this machine, not roamed with the profile.
        record.Persist = CRED_PERSIST_LOCAL_MACHINE;
        if (!CredWriteW(&record, 0))
            return Error::from_win32(GetLastError(), "CredWriteW");
        return {};
    }

    Result<void> remove(std::string const& target) override
    {
        if (!CredDeleteW(to_wide_nul(target).c_str(), CRED_TYPE_GENERIC, 0)) {
            DWORD const error = GetLastError();
            if (error != ERROR_NOT_FOUND)
                return Error::from_win32(error, "CredDeleteW");
        }
        return {};
    }
};

} // namespace

std::shared_ptr<CredentialStore> windows_credentials()
{
    static auto const store = std::make_shared<WindowsCredentials>();
    return store;
}

} // namespace vumo::app
