// The program's configuration store: every setting is one element of an
// in-memory XML document, addressed by a group and a name, loaded from and saved
// to one file (optionally zlib-compressed).
//
// Layout of the document: the root element (named by the constructor), groups
// as nested elements without attributes, and one element per value carrying
// the attributes "type" (one of ZebValueTypeNames) and "val" (the value's text).
// A name that holds "/" nests: group "Internal", name "ActiveTCP/IPset" is the
// element Internal/ActiveTCP/IPset. Blanks and points in groups and names become
// "_". Names are compared exactly, case included.
//
// Readers never report errors: a text that is no number reads as 0, a missing
// value leaves the caller's variable unchanged (and, with writeDefault set, the
// variable's current value is written as a new entry). Numbers are always
// written and read in the C convention ("." as decimal point), whatever the
// user's locale.
//
// Files: an empty path means <user config dir>/<application name>/<base name
// of m_fileTemplate>.<m_extension>, i.e. ~/.config/Varnel/Varnel.zebc once
// SetAppPath has been given the executable's path. Save writes a temporary file
// beside the target and renames it over the target, so a failed save leaves the
// old file as it was. A file that exists but cannot be loaded is copied to
// "<file>.bad" before the next save to that path replaces it.
//
// Threads: the store has no lock; use one store from one thread (the UI thread
// for the application's store). StoreWindow/RestoreWindow and the tree functions
// need a display and the UI thread.
#pragma once

#include <wx/arrstr.h>
#include <wx/buffer.h>
#include <wx/colour.h>
#include <wx/datetime.h>
#include <wx/dynarray.h>
#include <wx/event.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/object.h>
#include <wx/string.h>
#include <wx/treebase.h>
#include <wx/xml/xml.h>

class wxTopLevelWindow;
class wxTreeCtrl;

// The 18 value types. The number is the type's index in ZebValueTypeNames.
enum ZebValueType {
    ZEB_INT = 0,
    ZEB_INT64,
    ZEB_FLOAT,
    ZEB_DOUBLE,
    ZEB_BOOL,
    ZEB_STRING,
    ZEB_STRINGARRAY,
    ZEB_PATH,
    ZEB_FILENAME,
    ZEB_COLOR,
    ZEB_FONT,
    ZEB_BLOB,
    ZEB_WINDOWPOS,
    ZEB_SIZE,
    ZEB_POINT,
    ZEB_RECT,
    ZEB_INTARRAY,
    ZEB_DATETIME,
    ZEB_TYPE_COUNT
};

// What the attribute "type" holds for each ZebValueType: "Int", "Int64", "Float",
// "Double", "Bool", "String", "StringArray", "Path", "Filename", "Color", "Font",
// "Blob", "WindowPos", "Size", "Point", "Rect", "IntArray", "DateTime".
extern const char* const ZebValueTypeNames[ZEB_TYPE_COUNT];

// Stored position of a top-level window; text form "x,y,width,height,maximized,active,visible".
struct ZebWindowPos {
    int x = 0;
    int y = 0;
    int width = 0;        // outer width
    int height = 0;       // outer height
    int maximized = 0;    // 1 when the window was maximised
    bool active = false;  // it was the active window
    bool visible = false; // it was shown
};

// Names used by the update-information file (a document loaded into a private
// store's m_doc).
namespace ZebUpdateInfoKeys {
inline constexpr const char* RootName = "ZEB Update Info";
inline constexpr const char* Group = "Update Data";
inline constexpr const char* Version = "Version";
inline constexpr const char* DownloadPage = "Download page";
inline constexpr const char* Data1 = "Data1";
inline constexpr const char* Data2 = "Data2";
inline constexpr const char* Data3 = "Data3";
inline constexpr const char* Data4 = "Data4";
inline constexpr const char* Data5 = "Data5";
inline constexpr const char* Info = "Info";
inline constexpr const char* FtpId = "FTP ID";
}  // namespace ZebUpdateInfoKeys

// Posted by an update check to its target window: a wxNotifyEvent with id 0 whose
// GetInt() is 1 when the user asked for the check, 0 for an automatic one.
wxDECLARE_EVENT(EVT_UPDATE_CHECKED, wxNotifyEvent);

class ZebConfig : public wxObject {
public:
    // An empty document whose root element is named rootName ("ZEB-configuration"
    // when empty) with every " " and "." turned into "_". No file is attached
    // and compression is off.
    explicit ZebConfig(const wxString& rootName = wxEmptyString);
    // Frees the document; does not save.
    ~ZebConfig() override;

    // Names the file after the executable (m_fileTemplate = exePath) and sets the
    // root element's attribute "App" to the executable's file name.
    void SetAppPath(const wxString& exePath);

    // Replaces the document by the file's. False (document unchanged) when the
    // file does not exist or cannot be read as expected (damaged, over 16 MB,
    // nested over 64 levels, not XML, plain while m_compressed is set or
    // compressed while it is not); the reason goes to wxLogError.
    bool Load(const wxString& path = wxEmptyString);
    // Replaces the document by XML text held in memory (for example a reply
    // from a server), with the limits of Load: at most 16 MB, at most 64 levels
    // of elements, a root element. The text is plain XML whatever m_compressed
    // says. False (document unchanged, nothing logged) otherwise; why, when
    // given, gets the reason.
    bool LoadFromMemory(const void* data, size_t size, wxString* why = nullptr);
    // The most bytes of XML text that Load and LoadFromMemory accept.
    static size_t MaxDocumentBytes();
    // Writes the document (two blanks per level, "utf-8" declaration, through
    // zlib when m_compressed is set). False when anything could not be written;
    // the old file is then unchanged and no temporary file is left.
    bool Save(const wxString& path = wxEmptyString);
    // The file that Load/Save use for path (the default location when empty).
    // Creates the default folder when it is missing.
    wxString ResolvePath(const wxString& path) const;

    // "Internal" -> "Internal/", "Update Data" -> "Update_Data/".
    static wxString MakeGroupPath(const wxString& group);
    // Blanks and points become "_"; "/" stays (it nests).
    static wxString MakeKeyName(const wxString& name);

    // First child of parent (the root element when null) named exactly name.
    wxXmlNode* FindChild(const wxString& name, wxXmlNode* parent = nullptr) const;
    // Walks a "/"-separated path from the root element; null when any step is missing.
    wxXmlNode* FindNode(const wxString& path) const;
    // FindNode, or GetOrCreateNode when create is set.
    wxXmlNode* FindNode(const wxString& path, bool create);
    // Walks the path, appending missing elements as last children. Empty path
    // segments are skipped. Null, and nothing created, for a path without
    // segments, with a segment that is not a valid XML name, or nested deeper
    // than Load accepts (63 segments).
    wxXmlNode* GetOrCreateNode(const wxString& path);
    // Stores text as the value's "val" and the type's name as its "type"
    // (attributes "type" then "val", after any others the element has). False,
    // and nothing stored, when the group or name has a segment that the XML
    // reader would refuse when the file is loaded again (see GetOrCreateNode):
    // a saved file must always load.
    bool WriteTyped(const wxString& group, const wxString& name, const wxString& text,
                    ZebValueType type);

    // Typed writers and readers. A writer returns what WriteTyped returns. A
    // reader assigns the stored value to `value` and returns it; see the class
    // comment for missing values and writeDefault.
    bool WriteInt(const wxString& group, const wxString& name, int value);
    int& ReadInt(const wxString& group, const wxString& name, int& value, bool writeDefault = false);
    bool WriteInt64(const wxString& group, const wxString& name, wxInt64 value);
    wxInt64& ReadInt64(const wxString& group, const wxString& name, wxInt64& value,
                       bool writeDefault = false);
    bool WriteFloat(const wxString& group, const wxString& name, float value);  // "%f"
    float& ReadFloat(const wxString& group, const wxString& name, float& value,
                     bool writeDefault = false);
    bool WriteDouble(const wxString& group, const wxString& name, double value);  // "%f"
    double& ReadDouble(const wxString& group, const wxString& name, double& value,
                       bool writeDefault = false);
    bool WriteBool(const wxString& group, const wxString& name, bool value);  // "1" / "0"
    bool& ReadBool(const wxString& group, const wxString& name, bool& value,
                   bool writeDefault = false);  // true only for a leading number of exactly 1
    bool WriteString(const wxString& group, const wxString& name, const wxString& value);
    wxString& ReadString(const wxString& group, const wxString& name, wxString& value,
                         bool writeDefault = false);
    // Elements joined by "|", not escaped; reading splits at "|" (an element
    // holding "|" comes back as two) and drops a trailing empty element.
    bool WriteStringArray(const wxString& group, const wxString& name, const wxArrayString& value);
    wxArrayString& ReadStringArray(const wxString& group, const wxString& name, wxArrayString& value,
                                   bool writeDefault = false);
    bool WritePath(const wxString& group, const wxString& name, const wxString& value);
    wxString& ReadPath(const wxString& group, const wxString& name, wxString& value,
                       bool writeDefault = false);
    bool WriteFilename(const wxString& group, const wxString& name, const wxString& value);
    wxString& ReadFilename(const wxString& group, const wxString& name, wxString& value,
                           bool writeDefault = false);
    // "r,g,b"; reading takes each field modulo 256 and makes the colour opaque.
    bool WriteColor(const wxString& group, const wxString& name, const wxColour& value);
    wxColour& ReadColor(const wxString& group, const wxString& name, wxColour& value,
                        bool writeDefault = false);
    // "size,family,style,weight,underlined,face" with the classic font codes
    // (family 70-76, style 90/93/94, weight 90 normal/91 light/92 bold); reading
    // accepts these and the numeric weights 1-1000. Needs wx core (fontconfig).
    bool WriteFont(const wxString& group, const wxString& name, const wxFont& value);
    wxFont& ReadFont(const wxString& group, const wxString& name, wxFont& value,
                     bool writeDefault = false);
    // Lower-case hex, two digits per byte. Reading appends to the buffer.
    bool WriteBlob(const wxString& group, const wxString& name, const wxMemoryBuffer& value);
    wxMemoryBuffer& ReadBlob(const wxString& group, const wxString& name, wxMemoryBuffer& value);
    // False (record unchanged) unless exactly seven fields are stored. An x or y
    // of -32000 (a minimised window) reads as 100.
    bool WriteWindowPos(const wxString& group, const wxString& name, const ZebWindowPos& value);
    bool ReadWindowPos(const wxString& group, const wxString& name, ZebWindowPos& value);
    bool WriteSize(const wxString& group, const wxString& name, const wxSize& value);
    wxSize& ReadSize(const wxString& group, const wxString& name, wxSize& value,
                     bool writeDefault = false);
    bool WritePoint(const wxString& group, const wxString& name, const wxPoint& value);
    wxPoint& ReadPoint(const wxString& group, const wxString& name, wxPoint& value,
                       bool writeDefault = false);
    bool WriteRect(const wxString& group, const wxString& name, const wxRect& value);
    wxRect& ReadRect(const wxString& group, const wxString& name, wxRect& value,
                     bool writeDefault = false);
    bool WriteIntArray(const wxString& group, const wxString& name, const wxArrayInt& value);
    wxArrayInt& ReadIntArray(const wxString& group, const wxString& name, wxArrayInt& value,
                             bool writeDefault = false);
    // Local time as "YYYY-MM-DD|HH:MM:SS". Reading checks all six fields and
    // sets the date in one step (milliseconds kept); bad text leaves it unchanged.
    bool WriteDateTime(const wxString& group, const wxString& name, const wxDateTime& value);
    wxDateTime& ReadDateTime(const wxString& group, const wxString& name, wxDateTime& value,
                             bool writeDefault = false);

    // Window helpers (UI thread, display needed). StoreWindow un-maximises a
    // maximised window to measure its normal position and size, and returns
    // what WriteWindowPos returns (false without a window). RestoreWindow
    // returns false and leaves the window alone when nothing valid is stored.
    bool StoreWindow(const wxString& group, const wxString& name, wxTopLevelWindow* win);
    bool RestoreWindow(const wxString& group, const wxString& name, wxTopLevelWindow* win);

    // The value's ZebValueType from its "type"; -1 when missing, a group, or unknown.
    int GetEntryType(const wxString& group, const wxString& name) const;
    // Removes one value, and its group element when that is left empty (one level).
    void DeleteEntry(const wxString& group, const wxString& name);
    // Appends the names of the group's children (root's when group is empty).
    wxArrayString& GetChildNames(const wxString& group, wxArrayString& names) const;
    // Removes every value below the group (given empty, or ending in "/").
    void DeleteGroup(const wxString& group);

    // Configuration browser: rebuilds tree from the document; an element named
    // "internal" (any case) is left out unless showInternal is set.
    void FillTree(wxTreeCtrl* tree, bool showInternal = false);
    void FillTreeLevel(wxTreeCtrl* tree, const wxTreeItemId& parent, wxXmlNode* element,
                       bool showInternal);
    // The group and name an item stands for; true for a value, false for a group
    // or the root item (outputs unchanged for the root item).
    bool GetTreeItemKey(wxTreeCtrl* tree, const wxTreeItemId& item, wxString& group,
                        wxString& name) const;

    wxXmlDocument m_doc;                   // the whole configuration
    bool m_compressed = false;             // read and write the file through zlib
    wxString m_fileTemplate = "config.xml";  // its base name names the file
    wxString m_extension = "zebc";
    wxString m_treeRootLabel = "Settings";

private:
    wxXmlNode* Root() const { return m_doc.GetRoot(); }
    // Parses XML text within the size and nesting limits; on false, why may
    // hold the reason (empty: the XML reader refused the text).
    static bool ParseLimited(const char* data, size_t size, wxXmlDocument& doc, wxString& why);
    // Replaces m_doc by doc's tree.
    void TakeDocument(wxXmlDocument& doc);
    wxXmlNode* FindValue(const wxString& group, const wxString& name) const;
    // The stored "val" of a value; false when the value is missing.
    bool ReadText(const wxString& group, const wxString& name, wxString& text) const;
    // Text of a compound value; a missing value is created as an empty "String".
    wxString ReadCompoundText(const wxString& group, const wxString& name);

    wxString m_damagedFile;  // a file at this path exists but could not be loaded

    wxDECLARE_NO_COPY_CLASS(ZebConfig);
};
