// The online update without a network or a window: the block cipher against
// published known answers, the field codec, the version comparison, reading
// update information and the checks on the decoded download fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/filename.h>

#include "TripleDes.h"
#include "UpdateInfo.h"
#include "ZebConfig.h"

namespace {

// Two hex digits per byte; a trailing odd digit is dropped.
std::vector<uint8_t> Hex(const std::string& h) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return out;
}

// Upper-case digits, to match the expected strings in the tables.
std::string ToHex(const uint8_t* p, size_t n) {
    static const char d[] = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

// 24 characters, the length IsValidKey accepts; the 5- and 25-character keys below are refused.
const wxString kKey = "Test key of 24 chars ok!";

// Single DES known answers: the variable-plaintext and variable-key tables of
// the DES validation tests (NIST SP 800-17, key 0101.. / plaintext 0), the
// FIPS 81 example and the classic worked example.
TEST(Des, KnownAnswers) {
    // Key, plain text and cipher text, 16 hex digits each.
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
        {"0101010101010101", "4000000000000000", "DD7F121CA5015619"},
        {"0101010101010101", "2000000000000000", "2E8653104F3834EA"},
        {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
        {"4001010101010101", "0000000000000000", "0EEC1487DD8C26D5"},
        {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
        {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
    };
    for (const auto& c : cases) {
        const auto key = Hex(c.key);
        const auto plain = Hex(c.plain);
        uint8_t out[8];
        Des enc;
        // The second argument picks the schedule: 0 enciphers, 1 deciphers, as the two passes
        // show.
        enc.SetKey(key.data(), 0);
        enc.CryptBlock(plain.data(), out);
        EXPECT_EQ(ToHex(out, 8), c.cipher) << c.key << " " << c.plain;
        // The deciphering schedule inverts it, in place.
        Des dec;
        dec.SetKey(key.data(), 1);
        // Input and output are the same buffer.
        dec.CryptBlock(out, out);
        EXPECT_EQ(ToHex(out, 8), c.plain) << c.key;
    }
}

// DES uses only seven bits of each key byte, so keys differing only in each byte's lowest bit must
// encipher alike.
TEST(Des, ParityBitsAreIgnoredAndHelpers) {
    // 133457799BBCDFF1 and 123456789ABCDEF0 differ only in the lowest bits.
    const auto a = Hex("133457799BBCDFF1"), b = Hex("123456789ABCDEF0"), plain = Hex("0123456789ABCDEF");
    uint8_t outA[8], outB[8];
    Des da, db;
    da.SetKey(a.data(), 0);
    db.SetKey(b.data(), 0);
    da.CryptBlock(plain.data(), outA);
    db.CryptBlock(plain.data(), outB);
    EXPECT_EQ(ToHex(outA, 8), ToHex(outB, 8));

    // 1 for an odd count of set bits: 0x01 has one, 0xFE seven; 0x03 has two and 0x00 none.
    EXPECT_EQ(Des::ByteHasOddParity(0x01), 1);
    EXPECT_EQ(Des::ByteHasOddParity(0x03), 0);
    EXPECT_EQ(Des::ByteHasOddParity(0x00), 0);
    EXPECT_EQ(Des::ByteHasOddParity(0xFE), 1);
    auto odd = Hex("0123456789ABCDEF");  // every byte already odd
    // CheckKeyParity gives 1 only when all eight bytes have odd parity, and SetKeyParity then
    // leaves the key as it is.
    EXPECT_EQ(Des::CheckKeyParity(odd.data()), 1);
    EXPECT_EQ(ToHex(Des::SetKeyParity(odd.data()), 8), "0123456789ABCDEF");
    auto even = Hex("0022446688AACCEE");
    EXPECT_EQ(Des::CheckKeyParity(even.data()), 0);
    // SetKeyParity changes the key in place and returns it: each even byte gets its low bit set,
    // 00 becoming 01 and 22 becoming 23, after which CheckKeyParity accepts it.
    EXPECT_EQ(ToHex(Des::SetKeyParity(even.data()), 8), "0123456789ABCDEF");
    EXPECT_EQ(Des::CheckKeyParity(even.data()), 1);
}

// The triple-DES example of NIST SP 800-67 (three independent keys, ECB).
TEST(TripleDes, KnownAnswerAndInverse) {
    // Three independent 8-byte keys, 24 bytes in all.
    const auto key = Hex("0123456789ABCDEF23456789ABCDEF01456789ABCDEF0123");
    const std::string plain = "5468652071756663" "6B2062726F776E20" "666F78206A756D70";  // "The qufck brown fox jump"
    const std::string cipher = "A826FD8CE53B855F" "CCE21C8112256FE6" "68D5C05DD9B6B900";
    auto buf = Hex(plain);
    TripleDes enc;
    enc.SetKey(key.data(), 0);
    // ECB: each 8-byte block is enciphered on its own, in place.
    for (size_t i = 0; i < buf.size(); i += 8) enc.CryptBlock(&buf[i], &buf[i]);
    EXPECT_EQ(ToHex(buf.data(), buf.size()), cipher);
    TripleDes dec;
    dec.SetKey(key.data(), 1);
    // m_decrypt records the direction chosen by SetKey.
    EXPECT_EQ(dec.m_decrypt, 1);
    for (size_t i = 0; i < buf.size(); i += 8) dec.CryptBlock(&buf[i], &buf[i]);
    EXPECT_EQ(ToHex(buf.data(), buf.size()), plain);
}

// With three equal keys encrypt-decrypt-encrypt cancels to one DES encryption, so both results
// must match.
TEST(TripleDes, ThreeEqualKeysAreSingleDes) {
    const auto k = Hex("133457799BBCDFF1");
    std::vector<uint8_t> k3;
    for (int i = 0; i < 3; ++i) k3.insert(k3.end(), k.begin(), k.end());
    const auto plain = Hex("0123456789ABCDEF");
    uint8_t a[8], b[8];
    Des d;
    d.SetKey(k.data(), 0);
    d.CryptBlock(plain.data(), a);
    TripleDes t;
    t.SetKey(k3.data(), 0);
    t.CryptBlock(plain.data(), b);
    EXPECT_EQ(ToHex(a, 8), ToHex(b, 8));
}

TEST(FieldCodec, RoundTripPaddingAndPartialBlock) {
    // 13 characters: three blanks of padding, 16 bytes, 32 digits.
    const wxString hex = UpdateInfo::EncodeField("Setup-1.7.exe", kKey);
    EXPECT_EQ(hex.size(), 32u);
    EXPECT_EQ(hex, hex.Lower());
    wxString plain;
    ASSERT_TRUE(UpdateInfo::DecodeField(hex, kKey, plain));
    // Decoding keeps the padding blanks; the caller trims them.
    EXPECT_EQ(plain, "Setup-1.7.exe   ");
    EXPECT_EQ(plain.Trim(true), "Setup-1.7.exe");
    // Upper-case digits decode the same.
    ASSERT_TRUE(UpdateInfo::DecodeField(hex.Upper(), kKey, plain));
    EXPECT_EQ(plain, "Setup-1.7.exe   ");

    // 36 digits: two whole blocks deciphered, the last 2 bytes as they stand.
    const wxString two = UpdateInfo::EncodeField("sixteen chars!!!", kKey) + "4142";
    ASSERT_TRUE(UpdateInfo::DecodeField(two, kKey, plain));
    EXPECT_EQ(plain, "sixteen chars!!!AB");

    // Another key gives other cipher text, and does not give the text back.
    const wxString other = "another key, 24 chars!!!";
    EXPECT_NE(UpdateInfo::EncodeField("Setup-1.7.exe", other), hex);
    // A wrong key is not detected: decoding succeeds and gives other text.
    ASSERT_TRUE(UpdateInfo::DecodeField(hex, other, plain));
    EXPECT_NE(plain, "Setup-1.7.exe   ");

    // A key character from 128 on counts as "_".
    wxString accented = kKey;
    // 0xE9 is above 127, so the key acts as if it held "_" there.
    accented[0] = wxUniChar(0xE9);
    wxString underscored = kKey;
    underscored[0] = '_';
    EXPECT_EQ(UpdateInfo::EncodeField("abc", accented), UpdateInfo::EncodeField("abc", underscored));
    // Empty text encodes to an empty field.
    EXPECT_EQ(UpdateInfo::EncodeField("", kKey), "");
}

TEST(FieldCodec, MalformedFieldsAreRefused) {
    wxString plain = "untouched";
    // Refused: an odd length, a non-hex digit, a blank and an "0x" prefix, the last three 16
    // characters long; none of them touches the output.
    for (const char* bad : {"abc", "0g00000000000000", "00 0000000000000", "0x00000000000000"})
        EXPECT_FALSE(UpdateInfo::DecodeField(bad, kKey, plain)) << bad;
    EXPECT_EQ(plain, "untouched");
    EXPECT_TRUE(UpdateInfo::DecodeField("", kKey, plain));
    EXPECT_EQ(plain, "");
}

TEST(Versions, Comparison) {
    struct Case {
        const char* offered;
        bool newer;
    } cases[] = {
        {"1.7.141", true},  {"1.7.140", false}, {"1.7.139", false}, {"1.8.0", true},
        {"1.6.200", false}, {"1.7.0141", true}, {"1.7.0140", true},  // equal parts, other form
        {"1.7", false},     // a missing part counts as 0
        {"1.7.140.1", true}, {"2", true},       {"1.7.x", false},   {"-1.9.999", false},
    };
    // As the table shows, parts compare as numbers from the left, a different spelling counts as
    // newer even with equal parts, a missing part is 0, and a text with a non-numeric part is
    // never newer.
    for (const auto& c : cases) EXPECT_EQ(UpdateInfo::IsNewer(c.offered, "1.7.140"), c.newer) << c.offered;
    // The version text and the build number are joined with a dot.
    EXPECT_EQ(UpdateInfo::RunningVersion("1.7", 140), "1.7.140");
}

// Update information document with the given values inside Update_Data, under a root whose name
// can be chosen.
std::string InfoFile(const std::string& values, const std::string& root = "ZEB_Update_Info") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<" + root + ">\n  <Update_Data>\n" + values +
           "  </Update_Data>\n</" + root + ">\n";
}

// One value element with a String type and a val attribute.
std::string Value(const std::string& name, const std::string& val) {
    return "    <" + name + " type=\"String\" val=\"" + val + "\"/>\n";
}

TEST(UpdateInfoFile, ReadsValues) {
    UpdateInfo::Values v;
    wxString why;
    ASSERT_TRUE(UpdateInfo::Parse(InfoFile(Value("Version", "  1.7.141 ") + Value("Info", "New|Fixed") +
                                           Value("Data1", "00ff") + Value("Data5", "ab"),
                                       "AnyRoot"),
                                  v, why))
        << why;
    // Version is trimmed, each "|" in Info becomes a newline, and Data1 to Data5 fill data[0] to
    // data[4], absent ones staying empty.
    EXPECT_EQ(v.version, "1.7.141");
    EXPECT_EQ(v.info, "New\nFixed");
    EXPECT_EQ(v.data[0], "00ff");
    EXPECT_EQ(v.data[1], "");
    EXPECT_EQ(v.data[4], "ab");

    // Update information without a version is still update information.
    ASSERT_TRUE(UpdateInfo::Parse(InfoFile(Value("Info", "x")), v, why));
    EXPECT_EQ(v.version, "");
}

TEST(UpdateInfoFile, RepliesThatAreNoUpdateInformation) {
    std::string deep;
    // 200 nested elements, far deeper than the 71 refused in the next test.
    for (int i = 0; i < 200; ++i) deep += "<a>";
    std::string huge = InfoFile(Value("Version", "1.7.141"));
    // MaxDocumentBytes blanks push an otherwise valid file over the size limit.
    huge.insert(huge.find("<Update_Data>"), std::string(ZebConfig::MaxDocumentBytes(), ' '));
    const struct {
        const char* what;
        std::string reply;
    } cases[] = {
        {"empty", ""},
        {"HTML", "<html><body>Not here</body>"},
        {"text", "Version=1.7.141"},
        {"no group", "<?xml version=\"1.0\"?><ZEB_Update_Info><Other/></ZEB_Update_Info>"},
        {"deeply nested", "<?xml version=\"1.0\"?><r>" + deep + "</r>"},
        {"too large", huge},
    };
    for (const auto& c : cases) {
        UpdateInfo::Values v;
        wxString why;
        EXPECT_FALSE(UpdateInfo::Parse(c.reply, v, why)) << c.what;
        // Each refusal must also give a reason.
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

TEST(ConfigFromMemory, SameLimitsAsTheFile) {
    ZebConfig store("ZEB Update Info");
    const std::string good = InfoFile(Value("Version", "1.7.141"));
    ASSERT_TRUE(store.LoadFromMemory(good.data(), good.size()));
    wxString version;
    // The group is named with a space where the element name has an underscore.
    store.ReadString("Update Data", "Version", version);
    EXPECT_EQ(version, "1.7.141");
    // A refused text leaves the document as it was.
    std::string deep = "<r>";
    // 71 nested elements counting the root, refused with the nesting message.
    for (int i = 0; i < 70; ++i) deep += "<a>";
    wxString why;
    EXPECT_FALSE(store.LoadFromMemory(deep.data(), deep.size(), &why));
    EXPECT_EQ(why, "elements nested too deeply");
    // Mismatched closing tag; 17 is the length of this literal.
    EXPECT_FALSE(store.LoadFromMemory("<r><unclosed></r>", 17, &why));
    version.clear();
    store.ReadString("Update Data", "Version", version);
    EXPECT_EQ(version, "1.7.141");
}

// Fills Data1 to Data5 with encoded fields; the first two are the server path and file name that
// DecodeDownload checks.
UpdateInfo::Values FieldsFor(const wxString& path, const wxString& name) {
    UpdateInfo::Values v;
    v.data[0] = UpdateInfo::EncodeField(path, kKey);
    v.data[1] = UpdateInfo::EncodeField(name, kKey);
    v.data[2] = UpdateInfo::EncodeField("three", kKey);
    v.data[3] = UpdateInfo::EncodeField("user", kKey);
    v.data[4] = UpdateInfo::EncodeField("p@ss word", kKey);
    return v;
}

TEST(DownloadFields, DecodedAndChecked) {
    UpdateInfo::Download d;
    wxString why;
    // The decoded fields come back with the padding trimmed; the blank inside the password stays.
    ASSERT_TRUE(UpdateInfo::DecodeDownload(FieldsFor("/downloads/", "Setup.exe"), kKey, d, why)) << why;
    EXPECT_EQ(d.serverPath, "/downloads/");
    EXPECT_EQ(d.fileName, "Setup.exe");
    EXPECT_EQ(d.data3, "three");
    EXPECT_EQ(d.user, "user");
    EXPECT_EQ(d.password, "p@ss word");

    const struct {
        const char* path;
        const char* name;
    } refused[] = {
        {"downloads/", "Setup.exe"},        // not absolute
        {"//evil.example@/", "Setup.exe"},  // "@" would name another host
        {"/down loads/", "Setup.exe"},
        {"/down\tloads/", "Setup.exe"},
        {"/a?b/", "Setup.exe"},
        {"/downloads/", ""},
        {"/downloads/", "."},
        {"/downloads/", ".."},
        {"/downloads/", "../Setup.exe"},
        {"/downloads/", "sub/Setup.exe"},
        {"/downloads/", "a\\b.exe"},
        {"/downloads/", "Set up.exe"},
        {"/downloads/", "Setup\x01.exe"},
    };
    for (const auto& r : refused) {
        // No refusal reason may carry the decoded password.
        EXPECT_FALSE(UpdateInfo::DecodeDownload(FieldsFor(r.path, r.name), kKey, d, why)) << r.path << " " << r.name;
        EXPECT_FALSE(why.Contains("p@ss")) << why;
    }
    // A field that is no hexadecimal text.
    UpdateInfo::Values v = FieldsFor("/downloads/", "Setup.exe");
    v.data[1] = "abc";
    EXPECT_FALSE(UpdateInfo::DecodeDownload(v, kKey, d, why));
    // The reason names the field counting from 1, so data[1] is Data2.
    EXPECT_EQ(why, "Data2 is not a well-formed field");
}

TEST(Settings, HostKeyAndAddresses) {
    // Accepted: a host name, an address with a port, and http or https in front.
    for (const char* ok : {"updates.example.com", "127.0.0.1:8080", "https://updates.example.com", "http://h:1"})
        EXPECT_TRUE(UpdateInfo::IsValidHost(ok)) << ok;
    // Refused: empty, credentials, a path, a blank, a scheme or a port without a host, another
    // scheme.
    for (const char* bad : {"", "user:pw@host", "host/path", "host name", "https://", ":80", "ftp://host"})
        EXPECT_FALSE(UpdateInfo::IsValidHost(bad)) << bad;
    EXPECT_TRUE(UpdateInfo::IsValidKey(kKey));
    EXPECT_FALSE(UpdateInfo::IsValidKey("short"));
    // 25 characters.
    EXPECT_FALSE(UpdateInfo::IsValidKey(kKey + "x"));
    wxString accented = kKey;
    accented[3] = wxUniChar(0xE9);
    // A non-ASCII character is refused here, though EncodeField would read it as "_".
    EXPECT_FALSE(UpdateInfo::IsValidKey(accented));

    EXPECT_EQ(UpdateInfo::ServerUrl("h:81", "/uvi/Varnel.uvi"), "http://h:81/uvi/Varnel.uvi");
    EXPECT_EQ(UpdateInfo::ServerUrl("https://h", "/uvi/Varnel.uvi"), "https://h/uvi/Varnel.uvi");
    EXPECT_EQ(UpdateInfo::TargetPath("/home/u/Downloads", "Setup.exe"), "/home/u/Downloads/Setup.exe");
    EXPECT_EQ(UpdateInfo::TargetPath("/", "Setup.exe"), "/Setup.exe");
    // An empty folder falls back to the system temporary folder.
    EXPECT_EQ(UpdateInfo::TargetPath("", "Setup.exe"), wxFileName::GetTempDir() + "/Setup.exe");
}

}  // namespace
