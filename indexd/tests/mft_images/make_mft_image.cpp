// Fills an empty NTFS image (made by mkntfs) through libntfs-3g, so that the records the daemon's
// reader is tested on are written by another implementation, and writes what it made to a
// manifest: one line per item, its path below the root with backslashes, a tab, "d" for a folder,
// "l" for a folder that is a junction or "f" for a file, a tab and the file's size.
//
// Built and run on the build machine: make_mft_image IMAGE MANIFEST

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// The library's headers take the system headers they need from these, and define min and max as
// macros: they come after every C++ header.
#define HAVE_SYS_TYPES_H 1
#define HAVE_TIME_H 1
#define HAVE_SYS_STAT_H 1
#define HAVE_STDDEF_H 1
extern "C" {
#include <ntfs-3g/attrib.h>
#include <ntfs-3g/dir.h>
#include <ntfs-3g/inode.h>
#include <ntfs-3g/reparse.h>
#include <ntfs-3g/security.h>
#include <ntfs-3g/types.h>
#include <ntfs-3g/volume.h>
}
#undef min
#undef max

namespace {

std::vector<std::string> g_manifest;
ntfs_volume* g_volume = nullptr;

[[noreturn]] void fail(std::string const& what)
{
    std::fprintf(stderr, "make_mft_image: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

std::u16string utf16(std::u32string const& text)
{
    std::u16string out;
    for (char32_t c : text) {
        if (c >= 0x10000) {
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

// UTF-8 of the name as the daemon lists it: an unpaired surrogate becomes U+FFFD.
std::string utf8(std::u16string const& name)
{
    std::string out;
    auto put = [&](char32_t c) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    };
    for (size_t i = 0; i < name.size(); ++i) {
        char32_t c = name[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] < 0xE000) {
            put(0x10000 + ((c - 0xD800) << 10) + (name[i + 1] - 0xDC00));
            ++i;
        } else {
            put(c >= 0xD800 && c < 0xE000 ? 0xFFFD : c);
        }
    }
    return out;
}

std::u16string ascii(char const* text)
{
    std::u16string out;
    while (*text)
        out += char16_t(*text++);
    return out;
}

// Items are held by record number and opened for each change, the folder closed before the
// item in it: closing an item updates its name in its folder's index, which the library reads
// back from the volume, so the folder's own changes must be written first.
struct Item {
    u64 number = 0;
    std::string path;
};

ntfschar* units(std::u16string& name) { return reinterpret_cast<ntfschar*>(name.data()); }

ntfs_inode* open_inode(Item const& item)
{
    ntfs_inode* inode = ntfs_inode_open(g_volume, item.number);
    if (!inode)
        fail("open " + item.path);
    return inode;
}

void close_inode(ntfs_inode* inode, std::string const& path)
{
    if (ntfs_inode_close(inode))
        fail("close " + path);
}

// False only when `may_fail` and the volume is full.
bool try_create(Item const& folder, std::u16string name, bool directory, std::vector<char> const& data, Item& made,
    bool may_fail = false)
{
    std::string const path = folder.path.empty() ? utf8(name) : folder.path + "\\" + utf8(name);
    made = {};
    ntfs_inode* const parent = open_inode(folder);
    ntfs_inode* const inode = ntfs_create(
        parent, const_cpu_to_le32(0), units(name), static_cast<u8>(name.size()), directory ? S_IFDIR : S_IFREG);
    close_inode(parent, folder.path);
    if (!inode) {
        if (may_fail)
            return false;
        fail("create " + path);
    }
    bool written = true;
    if (!data.empty()) {
        ntfs_attr* attribute = ntfs_attr_open(inode, AT_DATA, AT_UNNAMED, 0);
        written = attribute && ntfs_attr_pwrite(attribute, 0, s64(data.size()), data.data()) == s64(data.size());
        if (attribute)
            ntfs_attr_close(attribute);
        if (!written && !may_fail)
            fail("write " + path);
    }
    made = { inode->mft_no, path };
    close_inode(inode, path);
    return written;
}

Item create(
    Item const& folder, std::u16string name, bool directory, std::vector<char> const& data = {}, bool record = true)
{
    Item made;
    try_create(folder, std::move(name), directory, data, made);
    if (record)
        g_manifest.push_back(made.path + (directory ? "\td\t0" : "\tf\t" + std::to_string(data.size())));
    return made;
}

void link(Item const& file, uint64_t size, Item const& folder, std::u16string name)
{
    ntfs_inode* const inode = open_inode(file);
    ntfs_inode* const parent = open_inode(folder);
    if (ntfs_link(inode, parent, units(name), static_cast<u8>(name.size())))
        fail("link " + utf8(name));
    close_inode(parent, folder.path);
    close_inode(inode, file.path);
    g_manifest.push_back(folder.path + "\\" + utf8(name) + "\tf\t" + std::to_string(size));
}

// Deleting closes both inodes it is given.
void remove_all(Item const& folder, std::vector<std::u16string> names)
{
    for (auto& name : names) {
        std::string const path = "/" + folder.path + "/" + utf8(name);
        ntfs_inode* const inode = ntfs_pathname_to_inode(g_volume, nullptr, path.c_str());
        if (!inode)
            fail("find " + path);
        ntfs_inode* const parent = open_inode(folder);
        if (ntfs_delete(g_volume, path.c_str(), inode, parent, units(name), static_cast<u8>(name.size())))
            fail("delete " + path);
    }
}

void set_attributes(Item const& item, uint32_t attributes)
{
    ntfs_inode* const inode = open_inode(item);
    le32 const value = cpu_to_le32(attributes);
    if (ntfs_set_ntfs_attrib(inode, reinterpret_cast<char const*>(&value), sizeof(value), 0))
        fail("attributes of " + item.path);
    close_inode(inode, item.path);
}

// A mount point (junction) to \??\C:\Target.
void make_junction(Item const& item)
{
    std::u16string const target = ascii("\\??\\C:\\Target");
    std::vector<char> data(8 + 8 + 2 * (target.size() + 1) * 2, 0);
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(data.data() + at, &v, 2); };
    uint32_t const tag = 0xA0000003;
    std::memcpy(data.data(), &tag, 4);
    put16(4, static_cast<uint16_t>(data.size() - 8));
    put16(8, 0);
    put16(10, static_cast<uint16_t>(2 * target.size()));
    put16(12, static_cast<uint16_t>(2 * target.size() + 2));
    put16(14, static_cast<uint16_t>(2 * target.size()));
    std::memcpy(data.data() + 16, target.data(), 2 * target.size());
    std::memcpy(data.data() + 16 + 2 * target.size() + 2, target.data(), 2 * target.size());
    ntfs_inode* const inode = open_inode(item);
    if (ntfs_set_ntfs_reparse_data(inode, data.data(), data.size(), 0))
        fail("reparse data of " + item.path);
    close_inode(inode, item.path);
    g_manifest.back()[g_manifest.back().find("\td\t") + 1] = 'l';
}

std::u16string numbered(char const* prefix, int n, char const* suffix = "")
{
    char text[64];
    std::snprintf(text, sizeof(text), "%s%05d%s", prefix, n, suffix);
    return ascii(text);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_mft_image IMAGE MANIFEST\n");
        return 2;
    }
    g_volume = ntfs_mount(argv[1], NTFS_MNT_NONE);
    if (!g_volume)
        fail(std::string("mount ") + argv[1]);
    Item const root { FILE_root, "" };

    // Fill the volume with one-cluster files and free every other one, so the master file table, which
    // grows as the files below are made, has to take scattered holes: a fragmented table whose
    // extents no longer fit its first record.
    Item const filler = create(root, ascii("Filler"), true, {}, false);
    std::vector<char> const block(4096, 'z');
    int filled = 0;
    Item made;
    while (try_create(filler, numbered("fill-", filled), false, block, made, true))
        ++filled;
    std::vector<std::u16string> freed;
    for (int i = 0; i < filled; i += 2)
        freed.push_back(numbered("fill-", i));
    // The file whose data no longer fitted exists, with whatever part of it was written.
    if (made.number != 0)
        freed.push_back(numbered("fill-", filled));
    remove_all(filler, freed);
    g_manifest.push_back("Filler\td\t0");
    for (int i = 1; i < filled; i += 2)
        g_manifest.push_back("Filler\\" + utf8(numbered("fill-", i)) + "\tf\t4096");

    // Thousands of files, small ones inside their records and every 500th one large: enough
    // growth for the table to need a list of its extents in extension records.
    Item const docs = create(root, ascii("Docs"), true);
    for (int i = 0; i < 8000; ++i) {
        size_t const size = i % 500 == 0 ? 20000 + i : size_t(i % 300);
        create(docs, numbered("file-", i, ".txt"), false, std::vector<char>(size, char('a' + i % 26)));
    }

    // Hard links: two more names for one file, one in its own folder and one in another.
    Item const links = create(root, ascii("Links"), true);
    Item const original = create(links, ascii("original.txt"), false, std::vector<char>(1234, 'o'));
    link(original, 1234, links, ascii("same folder.txt"));
    link(original, 1234, docs, ascii("other folder.txt"));

    // Long names: the longest NTFS allows, and a folder of 200-character names.
    Item const long_names = create(root, ascii("Long"), true);
    create(long_names, std::u16string(255, u'L'), false, { 'x' });
    for (int i = 0; i < 20; ++i)
        create(long_names, numbered("", i) + std::u16string(195, u'n'), false);

    // A name from every Unicode plane, and one with an unpaired surrogate.
    Item const unicode = create(root, ascii("Unicode"), true);
    create(unicode, utf16(U"plane-00-\u00e9\u4e2d\u0639\u05d0"), false);
    for (char32_t plane = 1; plane <= 16; ++plane) {
        std::u32string name = U"plane-";
        name += char32_t(U'0' + plane / 10);
        name += char32_t(U'0' + plane % 10);
        name += U'-';
        name += plane == 1 ? U'\U0001F600' : plane == 2 ? U'\U00020000' : (plane << 16) | 0x0101;
        create(unicode, utf16(name), false);
    }
    create(unicode, ascii("lone-") + char16_t(0xD800) + ascii("-surrogate"), false);

    // Deleted files: their records stay in the table, not in use.
    Item const trash = create(root, ascii("Trash"), true);
    std::vector<std::u16string> deleted;
    for (int i = 0; i < 400; ++i) {
        create(trash, numbered("deleted-", i), false, {}, i % 2 == 1);
        if (i % 2 == 0)
            deleted.push_back(numbered("deleted-", i));
    }
    remove_all(trash, deleted);

    // Folders a walk lists but does not enter.
    Item const recycle = create(root, ascii("$RECYCLE.BIN"), true);
    create(recycle, ascii("inside recycle bin.txt"), false);
    Item const hidden = create(root, ascii("Hidden System"), true);
    set_attributes(hidden, 0x16);
    create(hidden, ascii("inside hidden system.txt"), false);
    Item const junction = create(root, ascii("Junction"), true);
    make_junction(junction);

    int runs = 0;
    for (runlist_element const* run = g_volume->mft_na->rl; run && run->length; ++run)
        runs += run->lcn >= 0;
    if (ntfs_umount(g_volume, FALSE))
        fail("unmount");

    std::ofstream manifest(argv[2], std::ios::binary);
    for (auto const& line : g_manifest)
        manifest << line << '\n';
    if (!manifest)
        fail("write the manifest");
    std::printf(
        "make_mft_image: %zu items, %d filler files, the table in %d extents\n", g_manifest.size(), filled, runs);
    return 0;
}
