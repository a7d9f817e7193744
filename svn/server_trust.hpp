// What the user let through for each server, and the owner-only configuration
// folder that hands exactly that to one run of svn. svn files what it trusts
// per realm ("https://host:port" for a certificate, "<svn://host:port> name"
// for a password): a record under a realm is used for that realm only, so a
// run that reaches other servers (externals) gives them nothing of it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace quibel {

// One of svn's authentication records, key to value, and its text as svn
// writes it ("K 8\nusername\nV 5\nalice\n...END\n").
using AuthRecord = std::map<std::string, std::string>;
std::optional<AuthRecord> ParseAuthRecord(std::string_view text);
std::string AuthRecordText(const AuthRecord& record);

// The name svn files a realm's record under: the MD5 of the realm, in hex.
std::string AuthFileName(std::string_view realm);

// The kinds of record, each a folder under auth/.
inline constexpr char kCertificateRecords[] = "svn.ssl.server";
inline constexpr char kPasswordRecords[] = "svn.simple";
inline constexpr char kUserNameRecords[] = "svn.username";

// Overwrites a secret before its memory goes back.
class SecretText {
public:
    SecretText() = default;
    ~SecretText() { Wipe(); }
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;

    // Takes the bytes and overwrites them where they were.
    void TakeFrom(char* bytes, std::size_t capacity);
    std::string_view View() const { return text_; }
    void Wipe();

private:
    std::string text_;
};

// The bits svn keeps in a certificate record's "failures".
enum CertificateFailureBit : unsigned {
    kNotYetValid = 0x1,
    kExpired = 0x2,
    kHostNameMismatch = 0x4,
    kUnknownIssuer = 0x8,
    kOtherFailure = 0x40000000,
};

// A server certificate as svn showed and stored it when it asked: the
// record trusts that certificate, with those failures, on that realm only.
struct ServerCertificate {
    std::string realm;   // https://host:port
    std::string record;  // the record's text as svn wrote it
    unsigned failures = 0;
    // What svn tells of it (subject, validity, issuer, fingerprint, host
    // names), a line each, in svn's words.
    std::vector<std::string> details;
};

// A password typed for one realm.
struct RealmLogin {
    std::string realm;
    std::string url;  // where svn met the realm
    std::string userName;
    SecretText password;
    bool save = false;
};

// Which of the user's own records a private folder holds, so that what they
// keep still works there.
enum class UserRecords { None, Certificates, All };

// What one run of svn is given beyond the user's own configuration.
struct RunTrust {
    std::vector<const ServerCertificate*> certificates;
    std::vector<const RealmLogin*> logins;
    UserRecords userRecords = UserRecords::All;
};

// svn's configuration folder of the user (~/.subversion, %APPDATA%\Subversion),
// or nullopt when the environment names none.
std::optional<std::string> UserConfigFolder();
// The user's own record of kind for realm.
std::optional<AuthRecord> UserRecord(std::string_view kind, std::string_view realm);
// Files a record in the user's own store, readable by the user only.
platform::Result<void> StoreUserRecord(std::string_view kind, std::string_view realm, std::string_view text);

// An owner-only configuration folder for one run of svn: the user's config
// and servers (so that their settings apply), a copy of their records where
// asked, and the given certificates and passwords, each under its realm.
// Wiped and removed when it goes.
class PrivateConfiguration {
public:
    static platform::Result<PrivateConfiguration> Create(const RunTrust& trust);
    ~PrivateConfiguration();
    PrivateConfiguration(PrivateConfiguration&& other) noexcept;
    PrivateConfiguration& operator=(PrivateConfiguration&&) = delete;
    PrivateConfiguration(const PrivateConfiguration&) = delete;
    PrivateConfiguration& operator=(const PrivateConfiguration&) = delete;

    const std::string& Folder() const { return folder_; }
    // The records of kind that svn holds there now.
    std::vector<AuthRecord> Records(std::string_view kind) const;
    // The text of the record of kind for realm, as svn left it.
    std::optional<std::string> RecordText(std::string_view kind, std::string_view realm) const;

private:
    explicit PrivateConfiguration(std::string folder) : folder_(std::move(folder)) {}
    platform::Result<void> Fill(const RunTrust& trust);
    platform::Result<void> Write(std::string_view kind, std::string_view realm, std::string_view text);

    std::string folder_;
};

}  // namespace quibel
