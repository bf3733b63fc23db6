// Built-in pictures, compiled into the program from the PNG files of res/.
#pragma once

#include <cstddef>
#include <wx/bitmap.h>
#include <wx/image.h>

namespace VarnelRes {

struct Entry {
    const char* name;           // file name in res/, e.g. "kro_face.png"
    const unsigned char* data;  // the file's bytes
    std::size_t size;
};

// Table of all embedded files, ended by an entry whose name is null.
extern const Entry kEntries[];

// The entry of that file name, or null when there is none.
const Entry* Find(const char* name);

// The picture decoded; an invalid image when the name is unknown or the bytes do
// not decode. Needs no display (the PNG handler is added on first use).
wxImage LoadImage(const char* name);

// As LoadImage, as a bitmap (needs the GUI toolkit to be initialised).
wxBitmap LoadBitmap(const char* name);

}  // namespace VarnelRes
