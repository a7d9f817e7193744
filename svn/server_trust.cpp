/*
 * Reads and writes svn's authentication records as text and builds the temporary configuration
 * folder that hands chosen ones to a run of svn. Create makes the folder and Fill writes the
 * user's settings into it, then copies of their records, then the given certificates and log-ins,
 * so that a given record takes the place of a copied one under the same file name. The destructor
 * zeroes the password files before it removes the tree. Lookups give nullopt for a record that is
 * absent or malformed, while a failed write in Fill ends Create with its error.
 */
#include "svn/server_trust.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"

namespace quibel {

namespace {

constexpr std::string_view kRecordEnd = "END\n";
constexpr const char* kRecordKinds[] = {kCertificateRecords, kPasswordRecords, kUserNameRecords,
                                        "svn.ssl.client-passphrase"};
// The user's files that carry their settings into a private folder.
constexpr const char* kSettingsFiles[] = {"config", "servers"};

// The volatile target makes the compiler keep these writes; a plain fill of memory that is about
// to be freed may be dropped as having no effect.
void WipeBytes(char* bytes, std::size_t count) {
    volatile char* target = bytes;
    for (std::size_t i = 0; i < count; ++i) target[i] = 0;
}

// "K 8\n" or "V 5\n" at text's start: the length it announces, and text moved past it.
std::optional<std::size_t> LengthLine(std::string_view& text, char kind) {
    // Text is moved only on success, at the end, so a refused line leaves it where it was.
    if (text.size() < 3 || text[0] != kind || text[1] != ' ') return std::nullopt;
    const std::size_t end = text.find('\n');
    // An end at 2 is "K \n", a line that announces no digits at all.
    if (end == std::string_view::npos || end == 2) return std::nullopt;
    std::size_t length = 0;
    for (char c : text.substr(2, end - 2)) {
        // The bound is tested before the next digit is added, so length stays below about 168
        // million and cannot wrap even in 32 bits. Whether that many bytes are really there is for
        // CountedText to find out.
        if (c < '0' || c > '9' || length > (std::size_t{1} << 24)) return std::nullopt;
        length = length * 10 + static_cast<std::size_t>(c - '0');
    }
    text.remove_prefix(end + 1);
    return length;
}

// The counted text and its line end, taken from text's start.
std::optional<std::string> CountedText(std::string_view& text, std::size_t length) {
    // The one byte more is the line end: length 5 on "alice\nV" gives "alice" and leaves "V".
    // Counting instead of looking for the newline lets a value hold newlines of its own.
    if (text.size() < length + 1 || text[length] != '\n') return std::nullopt;
    std::string value(text.substr(0, length));
    text.remove_prefix(length + 1);
    return value;
}

// MD5 (RFC 1321).
class Md5 {
public:
    // The state starts at its initial words only in a new object and is not reset here, so each
    // digest needs an Md5 of its own, as AuthFileName makes one.
    std::array<std::uint8_t, 16> Digest(std::string_view bytes) {
        std::string message(bytes);
        const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
        // Padding is one 0x80 byte, zeros up to 56 bytes past a multiple of 64, then the length in
        // bits in 8 bytes, lowest first. A text of 3 bytes gets 52 zeros and fills one block; one
        // of 56 bytes no longer fits and spills into a second.
        message += static_cast<char>(0x80);
        while (message.size() % 64 != 56) message += '\0';
        for (int i = 0; i < 8; ++i) message += static_cast<char>((bits >> (8 * i)) & 0xff);
        for (std::size_t block = 0; block < message.size(); block += 64) Block(message.data() + block);
        std::array<std::uint8_t, 16> digest{};
        for (int word = 0; word < 4; ++word)
            for (int i = 0; i < 4; ++i) digest[word * 4 + i] = static_cast<std::uint8_t>(state_[word] >> (8 * i));
        return digest;
    }

private:
    // Holds for by from 1 to 31 only, since a shift by 32 is undefined; the table in Block stays
    // within 4 to 23.
    static std::uint32_t Rotate(std::uint32_t value, int by) { return (value << by) | (value >> (32 - by)); }

    void Block(const char* block) {
        static constexpr int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
        std::uint32_t words[16];
        // Words are put together lowest byte first, whatever the machine's own order. The cast to
        // an unsigned byte comes first because a negative char would otherwise spread its sign
        // over the higher bits.
        for (int i = 0; i < 16; ++i) {
            words[i] = 0;
            for (int b = 0; b < 4; ++b)
                words[i] |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(block[i * 4 + b])) << (8 * b);
        }
        std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
        for (int i = 0; i < 64; ++i) {
            std::uint32_t mixed = 0;
            int word = 0;
            switch (i / 16) {
                case 0: mixed = (b & c) | (~b & d), word = i; break;
                case 1: mixed = (d & b) | (~d & c), word = (5 * i + 1) % 16; break;
                case 2: mixed = b ^ c ^ d, word = (3 * i + 5) % 16; break;
                default: mixed = c ^ (b | ~d), word = (7 * i) % 16; break;
            }
            // MD5's 64 step constants are the whole part of |sin(i + 1)| times 2 to the 32nd, in
            // radians, so they are computed here instead of listed; i = 0 gives 0xd76aa478.
            const auto constant = static_cast<std::uint32_t>(std::floor(std::fabs(std::sin(i + 1.0)) * 4294967296.0));
            mixed += a + constant + words[word];
            a = d;
            d = c;
            c = b;
            b += Rotate(mixed, kShifts[i / 16][i % 4]);
        }
        // The block's result is added to the state before it, not put in its place; unsigned sums
        // wrap, as MD5 requires.
        state_[0] += a, state_[1] += b, state_[2] += c, state_[3] += d;
    }

    std::uint32_t state_[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
};

std::string JoinAll(std::string_view folder, std::initializer_list<std::string_view> names) {
    std::string path(folder);
    for (std::string_view name : names) path = platform::JoinPath(path, name);
    return path;
}

// Overwrites a file's bytes where they lie, before it is removed.
void WipeFile(const std::string& path) {
    auto status = platform::GetFileStatus(path);
    // A symbolic link is passed over because writing through it would zero its target, a file
    // outside the folder being removed.
    if (!status || !status->isRegular || status->isSymlink) return;
    auto file = platform::File::OpenForWriting(path);
    if (!file) return;
    (void)file->WriteAll(std::string(static_cast<std::size_t>(status->size), '\0'));
}

}  // namespace

void SecretText::TakeFrom(char* bytes, std::size_t capacity) {
    // The old secret is zeroed before reserve, which may free its buffer for a larger one.
    Wipe();
    std::size_t length = 0;
    while (length < capacity && bytes[length] != '\0') ++length;
    text_.reserve(capacity);
    text_.assign(bytes, length);
    // The whole buffer goes, not only the text up to its first zero byte, so the remains of a
    // longer entry typed earlier are overwritten too.
    WipeBytes(bytes, capacity);
}

void SecretText::Wipe() {
    WipeBytes(text_.data(), text_.capacity());
    text_.clear();
}

std::optional<AuthRecord> ParseAuthRecord(std::string_view text) {
    AuthRecord record;
    // The rest must be exactly the end mark, so a text cut short or one with anything after
    // "END\n" is refused by the next LengthLine. "END\n" alone is a valid, empty record, and of a
    // repeated key the last value stays.
    while (text != kRecordEnd) {
        const auto keyLength = LengthLine(text, 'K');
        if (!keyLength) return std::nullopt;
        auto key = CountedText(text, *keyLength);
        if (!key) return std::nullopt;
        const auto valueLength = LengthLine(text, 'V');
        if (!valueLength) return std::nullopt;
        auto value = CountedText(text, *valueLength);
        if (!value) return std::nullopt;
        record[std::move(*key)] = std::move(*value);
    }
    return record;
}

std::string AuthRecordText(const AuthRecord& record) {
    std::string text;
    // The map is walked in key order, so equal records give equal text. Lengths are in bytes, not
    // characters, which is what CountedText takes off again.
    for (const auto& [key, value] : record) {
        text += "K " + std::to_string(key.size()) + "\n" + key + "\n";
        text += "V " + std::to_string(value.size()) + "\n" + value + "\n";
    }
    text += kRecordEnd;
    return text;
}

std::string AuthFileName(std::string_view realm) {
    std::string name;
    char hex[3];
    for (std::uint8_t byte : Md5().Digest(realm)) {
        // Two digits for each byte keep leading zeros, 0x0a becoming "0a", so a name always has 32
        // characters.
        std::snprintf(hex, sizeof hex, "%02x", byte);
        name += hex;
    }
    return name;
}

std::optional<std::string> UserConfigFolder() {
#if defined(_WIN32)
    const auto base = platform::GetEnvironment("APPDATA");
    constexpr std::string_view kName = "Subversion";
#else
    const auto base = platform::GetEnvironment("HOME");
    constexpr std::string_view kName = ".subversion";
#endif
    // An empty variable counts as an unset one; joined as it is, it would leave a path without a
    // base folder.
    if (!base || base->empty()) return std::nullopt;
    return platform::JoinPath(*base, kName);
}

std::optional<AuthRecord> UserRecord(std::string_view kind, std::string_view realm) {
    const auto folder = UserConfigFolder();
    if (!folder) return std::nullopt;
    auto text = platform::ReadWholeFile(JoinAll(*folder, {"auth", kind, AuthFileName(realm)}));
    if (!text) return std::nullopt;
    auto record = ParseAuthRecord(text.value());
    // The file name is only a hash of the realm, so the realm written inside must agree as well. A
    // record without that key gets an empty one from the lookup, which matches no real realm.
    if (!record || (*record)["svn:realmstring"] != realm) return std::nullopt;
    return record;
}

platform::Result<void> StoreUserRecord(std::string_view kind, std::string_view realm, std::string_view text) {
    const auto folder = UserConfigFolder();
    if (!folder) return platform::Error{0, "no folder for Subversion's store"};
    const std::string records = JoinAll(*folder, {"auth", kind});
    // The folders may not exist yet, as for a user whose svn has never stored a record of this
    // kind.
    if (auto made = platform::MakeFolders(records); !made) return made;
    return platform::WriteFileAtomically(platform::JoinPath(records, AuthFileName(realm)), text);
}

platform::Result<PrivateConfiguration> PrivateConfiguration::Create(const RunTrust& trust) {
    platform::Error last{0, "no temporary folder"};
    // Never the current folder: it may be a working copy.
    for (const std::string& candidate : platform::TemporaryFolderCandidates()) {
        if (candidate.empty()) continue;
        auto folder = platform::CreateUniqueFolder(candidate, "quibel-svn-");
        if (!folder) {
            last = folder.error();
            continue;
        }
        // The object owns the folder before Fill starts, so a return on Fill's error also removes
        // what was written up to then. Only a folder that could not be made leads on to the next
        // candidate.
        PrivateConfiguration configuration(std::move(folder).value());
        if (auto filled = configuration.Fill(trust); !filled) return filled.error();
        return configuration;
    }
    return last;
}

// The source is left with an empty folder name, which its destructor takes as nothing to remove. A
// plain string move promises no such emptiness, and the folder could go while the new owner still
// needs it.
PrivateConfiguration::PrivateConfiguration(PrivateConfiguration&& other) noexcept
    : folder_(std::exchange(other.folder_, {})) {}

PrivateConfiguration::~PrivateConfiguration() {
    if (folder_.empty()) return;
    // Only memory can run out here; what could be removed is gone then.
    try {
        const std::string passwords = JoinAll(folder_, {"auth", kPasswordRecords});
        if (auto entries = platform::ListFolder(passwords))
            for (const platform::FolderEntry& entry : entries.value())
                WipeFile(platform::JoinPath(passwords, entry.name));
        (void)platform::RemoveFolderTree(folder_);
    } catch (...) {  // NOLINT(bugprone-empty-catch): a destructor reports to nobody
    }
}

platform::Result<void> PrivateConfiguration::Fill(const RunTrust& trust) {
    const auto user = UserConfigFolder();
    for (const char* name : kSettingsFiles) {
        // Without a user folder there is nothing to copy, but the folders and the given records
        // below are still written.
        if (!user) break;
        auto text = platform::ReadWholeFile(platform::JoinPath(*user, name));
        // A settings file that cannot be read counts as absent; one that was read but cannot be
        // written is an error, since svn would then run without the user's settings.
        if (!text) continue;
        if (auto written = platform::WriteFileAtomically(platform::JoinPath(folder_, name), text.value()); !written)
            return written;
    }
    // Made before any record is written, so that records go into a folder already closed to
    // others.
    if (auto made = platform::MakeOwnerOnlyFolder(platform::JoinPath(folder_, "auth")); !made) return made;
    for (const char* kind : kRecordKinds) {
        const std::string records = JoinAll(folder_, {"auth", kind});
        // Every kind gets its folder even when nothing is copied into it, because Write makes
        // none.
        if (auto made = platform::MakeOwnerOnlyFolder(records); !made) return made;
        // The string_view makes this compare text; two plain char pointers would compare
        // addresses.
        const bool copied = trust.userRecords == UserRecords::All || (trust.userRecords == UserRecords::Certificates &&
                                                                      std::string_view(kind) == kCertificateRecords);
        if (!copied || !user) continue;
        const std::string theirs = JoinAll(*user, {"auth", kind});
        auto entries = platform::ListFolder(theirs);
        if (!entries) continue;
        for (const platform::FolderEntry& entry : entries.value()) {
            if (!entry.status.isRegular || entry.status.isSymlink) continue;
            auto text = platform::ReadWholeFile(platform::JoinPath(theirs, entry.name));
            if (!text) continue;
            if (auto written = platform::WriteFileAtomically(platform::JoinPath(records, entry.name), text.value());
                !written)
                return written;
        }
    }
    // The trust holds plain pointers, so the certificates and log-ins must live until Create
    // returns. The record goes in as svn wrote it, without being parsed again.
    for (const ServerCertificate* certificate : trust.certificates)
        if (auto written = Write(kCertificateRecords, certificate->realm, certificate->record); !written)
            return written;
    for (const RealmLogin* login : trust.logins) {
        // The passtype "simple" tells svn that the password stands in the record as plain text.
        AuthRecord record = {{"passtype", "simple"},
                             {"username", login->userName},
                             {"password", std::string(login->password.View())},
                             {"svn:realmstring", login->realm}};
        std::string text = AuthRecordText(record);
        auto written = Write(kPasswordRecords, login->realm, text);
        // Both copies are zeroed before the result is looked at, so a failed write leaves no
        // password in them either.
        WipeBytes(text.data(), text.size());
        WipeBytes(record["password"].data(), record["password"].size());
        if (!written) return written;
    }
    return {};
}

platform::Result<void> PrivateConfiguration::Write(std::string_view kind, std::string_view realm,
                                                   std::string_view text) {
    return platform::WriteFileAtomically(JoinAll(folder_, {"auth", kind, AuthFileName(realm)}), text);
}

std::vector<AuthRecord> PrivateConfiguration::Records(std::string_view kind) const {
    std::vector<AuthRecord> records;
    const std::string folder = JoinAll(folder_, {"auth", kind});
    auto entries = platform::ListFolder(folder);
    if (!entries) return records;
    // Read from disk at each call, so records svn added during its run are seen. Files that cannot
    // be read or parsed are passed over.
    for (const platform::FolderEntry& entry : entries.value()) {
        auto text = platform::ReadWholeFile(platform::JoinPath(folder, entry.name));
        if (!text) continue;
        if (auto record = ParseAuthRecord(text.value())) records.push_back(std::move(*record));
    }
    return records;
}

std::optional<std::string> PrivateConfiguration::RecordText(std::string_view kind, std::string_view realm) const {
    // Found by file name alone: unlike UserRecord, this neither parses the text nor compares the
    // realm inside it.
    auto text = platform::ReadWholeFile(JoinAll(folder_, {"auth", kind, AuthFileName(realm)}));
    if (!text) return std::nullopt;
    return std::move(text).value();
}

}  // namespace quibel
