// Small helpers shared by the configuration store's tests.
#pragma once

#include <cstring>
#include <string>
#include <vector>
#include <dirent.h>
#include <zlib.h>
#include <wx/mstream.h>

#include "ZebConfig.h"

namespace zebtest {

// The document as the store would write it (plain), for comparisons.
inline std::string DocText(const ZebConfig& cfg) {
    // Saves the in-memory document with an indent of 2 into a memory stream, then copies exactly
    // the stream's length of bytes into the returned string.
    wxMemoryOutputStream out;
    cfg.m_doc.Save(out, 2);
    std::string s(out.GetLength(), '\0');
    // An empty stream gives an empty string, and the copy is skipped.
    if (!s.empty()) out.CopyTo(&s[0], s.size());
    return s;
}

// zlib/gzip inflate done here rather than through the code under test.
inline bool InflateBytes(const std::string& in, std::string& out) {
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    // A windowBits value of 15 + 32 makes inflate detect a zlib or gzip header by itself, so one
    // helper checks both framings that DeflateBytes produces.
    if (inflateInit2(&zs, 15 + 32) != Z_OK) return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    out.clear();
    char buf[4096];
    int rc;
    // Each pass lends a 4096-byte window, appends whatever inflate produced, and repeats while
    // inflate reports Z_OK; Z_STREAM_END or any error stops the loop.
    do {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        out.append(buf, sizeof buf - zs.avail_out);
    } while (rc == Z_OK);
    inflateEnd(&zs);
    // Success needs both the end of the stream and all input consumed, so truncated data or
    // trailing bytes after the stream return false.
    return rc == Z_STREAM_END && zs.avail_in == 0;
}

// windowBits 15: zlib framing; 31: gzip framing.
inline std::string DeflateBytes(const std::string& in, int windowBits) {
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case output size, so the single Z_FINISH call below fits and
    // the string is then trimmed to total_out.
    std::string out(deflateBound(&zs, static_cast<uLong>(in.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Names in a folder, without "." and "..".
inline std::vector<std::string> ListDir(const std::string& dir) {
    std::vector<std::string> names;
    // A folder that cannot be opened yields an empty list; names come in readdir order, unsorted.
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    return names;
}

inline wxString Attr(const ZebConfig& cfg, const wxString& path, const wxString& attr) {
    const wxXmlNode* n = cfg.FindNode(path);
    return n ? n->GetAttribute(attr, "<none>") : wxString("<missing>");
}

}  // namespace zebtest
