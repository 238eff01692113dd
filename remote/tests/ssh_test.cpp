// libssh, which the SFTP client stands on, as linked into Vumo (statically, with libgcrypt) and
// run under Windows. Under Wine libgcrypt prints a note about running "diskperf -y" while it
// gathers entropy; it is harmless.

#include "platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <libssh/libssh.h>
#include <memory>
#include <string>

namespace vumo {
namespace {

using Key = std::unique_ptr<ssh_key_struct, decltype(&ssh_key_free)>;

// Each test brackets its use of the library with ssh_init and ssh_finalize, as the client will.
class SshTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(ssh_init(), SSH_OK); }
    void TearDown() override { EXPECT_EQ(ssh_finalize(), SSH_OK); }

    static Key generate_ed25519()
    {
        ssh_key key = nullptr;
        EXPECT_EQ(ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key), SSH_OK);
        return Key(key, ssh_key_free);
    }
};

TEST_F(SshTest, PublicKeyRoundTripsThroughBase64)
{
    Key const key = generate_ed25519();
    ASSERT_TRUE(key);
    EXPECT_EQ(ssh_key_type(key.get()), SSH_KEYTYPE_ED25519);
    EXPECT_TRUE(ssh_key_is_private(key.get()));

    char* exported = nullptr;
    ASSERT_EQ(ssh_pki_export_pubkey_base64(key.get(), &exported), SSH_OK);
    std::string const base64(exported);
    ssh_string_free_char(exported);
    // An ed25519 public key blob is 51 bytes: 68 characters of base64.
    EXPECT_EQ(base64.size(), 68u);
    EXPECT_TRUE(base64.starts_with("AAAAC3NzaC1lZDI1NTE5")) << base64;

    ssh_key imported = nullptr;
    ASSERT_EQ(ssh_pki_import_pubkey_base64(base64.c_str(), SSH_KEYTYPE_ED25519, &imported), SSH_OK);
    Key const public_key(imported, ssh_key_free);
    EXPECT_TRUE(ssh_key_is_public(public_key.get()));
    EXPECT_FALSE(ssh_key_is_private(public_key.get()));
    EXPECT_EQ(ssh_key_cmp(key.get(), public_key.get(), SSH_KEY_CMP_PUBLIC), 0);

    Key const other = generate_ed25519();
    ASSERT_TRUE(other);
    EXPECT_NE(ssh_key_cmp(other.get(), public_key.get(), SSH_KEY_CMP_PUBLIC), 0);
}

TEST_F(SshTest, ProtectedPrivateKeyFileOpensOnlyWithItsPassphrase)
{
    Key const key = generate_ed25519();
    ASSERT_TRUE(key);
    test::TempDir dir;
    // libssh opens key files with the C runtime's narrow fopen, which reads the name in the ANSI
    // code page: a UTF-8 path with letters outside ASCII is not found. The temporary folder's
    // path is plain ASCII here. A key whose path the user picks has to be read by us and imported
    // as text (ssh_pki_import_privkey_base64).
    std::string const path = dir.join("id_ed25519");
    ASSERT_EQ(ssh_pki_export_privkey_file(key.get(), "correct horse", nullptr, nullptr, path.c_str()), SSH_OK);

    std::ifstream file(path, std::ios::binary);
    std::string const contents { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
    EXPECT_TRUE(contents.starts_with("-----BEGIN OPENSSH PRIVATE KEY-----")) << contents;

    struct {
        char const* passphrase;
        bool opens;
    } const cases[] = {
        { "correct horse", true },
        { "correct horse ", false },
        { "Correct horse", false },
        { "", false },
        { nullptr, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.passphrase ? c.passphrase : "(none)");
        ssh_key imported = nullptr;
        int const rc = ssh_pki_import_privkey_file(path.c_str(), c.passphrase, nullptr, nullptr, &imported);
        Key const owner(imported, ssh_key_free);
        if (!c.opens) {
            EXPECT_NE(rc, SSH_OK);
            EXPECT_FALSE(owner);
            continue;
        }
        ASSERT_EQ(rc, SSH_OK);
        EXPECT_TRUE(ssh_key_is_private(owner.get()));
        EXPECT_EQ(ssh_key_cmp(key.get(), owner.get(), SSH_KEY_CMP_PRIVATE), 0);
    }
}

} // namespace
} // namespace vumo
