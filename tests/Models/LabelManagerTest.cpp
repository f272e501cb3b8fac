// The label manager over real label files: new labels from the delivered label types, every object kind
// saved and opened again, the archive as a standard zip reader sees it, templates, the database fallbacks,
// and damaged or hostile label files.

#include "KbxFileTestSupport.h"
#include "LabelModelTestSupport.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/Application/KbxLabelType.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxLabelManager.h"
#include "Models/core/KbxLabelTypeList.h"
#include "Models/core/KbxTemplateList.h"
#include "Models/core/Label/KbxLabelModelServices.h"
#include "Models/core/Label/LabelObject/KbxGroupLabelObject.h"
#include "Models/core/Label/LabelObject/KbxIllustLabelObject.h"
#include "Models/core/Label/LabelObject/KbxLabelObjectDidovav.h"
#include "Models/core/Label/LabelObject/KbxPictureLabelObject.h"
#include "Models/core/Label/LabelObject/KbxTextLabelObject.h"
#include "TempRoot.h"

#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using kbxfiletest::win;

namespace {

using Bytes = std::vector<unsigned char>;

// A database manager that keeps its files as small text files, so that the archive really carries them:
// "KBXTESTDB", the version text, the selected record, then field 1 of each record, one per line.
class FileDatabaseManager : public DatabaseManager {
public:
    // Zero lets saveDatabaseToLabel write normally. A test that sets another value must put it
    // back to 0 before it expects a save to succeed, since nothing here resets it.
    std::uint32_t saveResult = 0; // a failure to play
    std::vector<std::u16string> loadedPaths;

    // The selected index is read through its pointer without a null check, so the caller has to
    // pass one. The last parameter is ignored. All records are written and the index is only noted
    // in the third line, unlike the real manager, whose copy carries the selected record alone.
    std::uint32_t saveDatabaseToLabel(const char16_t* path, const char16_t* versionText,
                                      const std::int32_t* selectedRecordIndex,
                                      const std::uint32_t*) override {
        // The played failure returns before the stream is opened, so no file appears at the path
        // and the caller sees a save that broke off between its staging and its packing.
        if (saveResult)
            return saveResult;
        DatabaseSet* set = getDatabase();
        // A set without a database counts as nothing to save. loadDatabaseFile leaves a set in
        // just this state when its file holds no records.
        if (!set || set->databases.empty())
            return kbx::kResultNoDatabase;
        std::ofstream out(platform::toNativePath(path), std::ios::binary);
        // With version "1.0.0", index 1 and records alpha and beta the file reads
        // "KBXTESTDB\n1.0.0\n1\nalpha\nbeta\n". The field link test compares these bytes whole, so
        // the layout can't change without it.
        out << "KBXTESTDB\n" << platform::utf16ToUtf8(versionText) << '\n' << *selectedRecordIndex << '\n';
        for (const DatabaseRecord& record : set->databases.front().records)
            out << platform::utf16ToUtf8(record.values[0].view()) << '\n';
        return out.good() ? 0 : kbx::kResultWriteFailed;
    }
    std::uint32_t loadDatabase(const char16_t* path) override {
        // The file is read into a new set that becomes current only on success, so a failed load
        // leaves the current set and its path alone. Setting filePath here, and not in
        // loadDatabaseFile, is what tells a database opened from a file apart from one merely read
        // into a set.
        auto set = std::make_unique<DatabaseSet>();
        const std::uint32_t result = loadDatabaseFile(path, set.get());
        if (result == 0) {
            set->filePath.assign(path);
            setCurrentSet(std::move(set));
        }
        return result;
    }
    std::uint32_t loadDatabaseFile(const char16_t* path, DatabaseSet* target) override {
        loadedPaths.emplace_back(path);
        std::ifstream in(platform::toNativePath(path), std::ios::binary);
        std::string line;
        // A file that is missing or empty fails the first getline, so it gives the same
        // kResultBadFile as one with another first line.
        if (!std::getline(in, line) || line != "KBXTESTDB")
            return kbx::kResultBadFile;
        std::getline(in, line); // version
        std::getline(in, line); // selected record
        Database database;
        while (std::getline(in, line)) {
            DatabaseRecord record;
            record.values[0].assign(platform::utf8ToUtf16(line).c_str());
            database.records.push_back(std::move(record));
        }
        // The target is emptied only after the first line was accepted, so a bad file does not
        // cost the caller its data. A file with no records leaves the list empty instead of adding
        // a database without rows.
        target->databases.clear();
        if (!database.records.empty())
            target->databases.push_back(std::move(database));
        return 0;
    }
};

// Writes the three header lines that loadDatabaseFile expects, with -1 for no selected record,
// then one record per value. The parent folders are made first because the linked folder and the
// Database folder in the documents need not exist yet.
void writeDatabaseFile(const fs::path& file, std::initializer_list<const char*> values) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << "KBXTESTDB\n1.0.0\n-1\n";
    for (const char* value : values)
        out << value << '\n';
}

// One zip member for the hand-made archives of the damaged-file cases.
struct Member {
    std::string name;
    Bytes data;
};

// Writes an archive with minizip directly, so that any name (hostile ones too) can be stored.
void writeZip(const fs::path& file, const std::vector<Member>& members, const char* comment,
              int method = Z_DEFLATED) {
    // The ASSERT macros in this helper return from the helper only; the calling test goes on with
    // whatever was written. The method 0 stores members as they are, which the wrong-CRC case
    // needs in order to find the label's bytes in the file.
    zipFile zip = zipOpen64(file.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const Member& member : members) {
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip64(zip, member.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                        method, Z_DEFAULT_COMPRESSION, 0),
                  ZIP_OK);
        // A member without data still gets its entry, with size 0. The row in which Label.bin is a
        // folder depends on that: its entry is a name with a trailing separator and nothing else.
        if (!member.data.empty()) {
            ASSERT_EQ(zipWriteInFileInZip(zip, member.data.data(), unsigned(member.data.size())), ZIP_OK);
        }
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, comment), ZIP_OK);
}

// What python3's zipfile sees of an archive: the listing, one line per entry "name method y-m-d h:m:s size",
// then "comment <hex>" and "test None" when every CRC checks; and each member's bytes.
struct ZipView {
    std::string listing;
    std::map<std::string, Bytes> members;

    // An absent member and an empty one both give empty bytes, so callers check the size before
    // they index into the result.
    Bytes member(const std::string& name) const {
        const auto found = members.find(name);
        return found == members.end() ? Bytes() : found->second;
    }
};

// Runs a small script against the archive and parses what it prints, so the archive is judged by a
// zip reader that shares no code with the label manager. The script is written beside the archive
// and removed again before the tests list that folder.
ZipView viewWithPython(const fs::path& archive) {
    // Member data is printed as hex on one line each, so binary content passes through the
    // line-based parsing below. Names are read back up to the first blank, so a member name
    // containing a space would not come through whole.
    const std::string script =
        "import sys,zipfile\n"
        "z=zipfile.ZipFile(sys.argv[1])\n"
        "for i in z.infolist():\n"
        "  print(i.filename, i.compress_type, '%d-%d-%d %d:%d:%d' % i.date_time, i.file_size)\n"
        "print('comment', z.comment.hex())\n"
        "print('test', z.testzip())\n"
        "for i in z.infolist():\n"
        "  print('member', i.filename, z.read(i).hex())\n";
    const fs::path scriptFile = archive.parent_path() / "view.py";
    kbxfiletest::writeText(scriptFile, script);
    std::string output;
    const int status =
        kbxfiletest::run("python3 '" + scriptFile.string() + "' '" + archive.string() + "'", &output);
    fs::remove(scriptFile);
    ZipView view;
    // The error text goes into the listing, so a comparison that fails because python3 could not
    // read the archive shows the reason in its message. The members stay empty.
    if (status != 0) {
        view.listing = "python3 failed: " + output;
        return view;
    }
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The 7 characters of "member " are cut off below, and the lines without the prefix
        // form the listing.
        if (line.rfind("member ", 0) != 0) {
            view.listing += line + '\n';
            continue;
        }
        std::istringstream fields(line.substr(7));
        std::string name, hex;
        fields >> name >> hex;
        Bytes bytes;
        // Two hex digits make one byte: "4b58" gives 0x4B and 0x58. An empty member prints no
        // digits, so the loop does not run and the member is kept with no bytes.
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        view.members[name] = bytes;
    }
    return view;
}

// A label file's bytes, with a way to damage one member's data where it lies.
struct RawZipFile {
    Bytes bytes;

    // Zip fields are little-endian: the bytes 50 4B 03 04 give 0x04034b50, the signature of a
    // local header. The top byte is widened to unsigned before its shift, so a value of 0x80 or
    // more does not run into the sign bit of an int.
    std::uint32_t u32(std::size_t at) const {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t(bytes[at + 3]) << 24;
    }
    std::uint16_t u16(std::size_t at) const { return std::uint16_t(bytes[at] | bytes[at + 1] << 8); }
    // Flips a byte of the member's compressed data (located through its local header).
    bool damageMember(const std::string& name) {
        // Looks at each position for the local header signature, then compares the name length at
        // offset 26 and the name at offset 30, where the fixed part of the header ends. The bound
        // keeps those fixed 30 bytes inside the file.
        for (std::size_t at = 0; at + 30 < bytes.size(); ++at) {
            if (u32(at) != 0x04034b50 || u16(at + 26) != name.size() ||
                std::memcmp(&bytes[at + 30], name.data(), name.size()) != 0)
                continue;
            // The data begins after the name and the extra field, whose length stands at offset
            // 28. Leaving the extra field out would damage that field, not the data, whenever it
            // is present.
            const std::size_t data = at + 30 + name.size() + u16(at + 28);
            // Offset 18 holds the compressed size. A member with fewer than two bytes of data is
            // reported as not damaged, so the flip can't land in the header that follows.
            if (u32(at + 18) < 2)
                return false;
            // XOR with a non-zero mask changes the byte whatever its value was, and the file keeps
            // its length, so the other members and the directory stay where they are.
            bytes[data] ^= 0x5A;
            return true;
        }
        return false;
    }
};

// Serializes in two passes: a null buffer only asks for the size, then the sized buffer is filled.
// The tests compare labels by these bytes, so a difference in a serialized field shows even where
// no field is checked by name.
Bytes labelBytes(const Label& label) {
    std::uint32_t size = 0;
    EXPECT_EQ(label.serializeToBuffer(nullptr, &size), 0u);
    Bytes bytes(size);
    EXPECT_EQ(label.serializeToBuffer(bytes.data(), &size), 0u);
    return bytes;
}

// A missing folder gives an empty list, because the error code overload does not throw. The names
// are sorted since directory iteration has no fixed order; without that, two listings of an
// unchanged folder could differ. Subfolders appear by name only.
std::vector<std::string> folderListing(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Starts the helper program (a second program of this user, under the same root); its pid.
pid_t startHelper(const std::vector<std::string>& arguments) {
    const std::string program = (kbxtest::builtBinFolder() / "kbx_model_helper").string();
    // The argument array points into the strings of program and arguments, which live until the
    // function returns. It is complete before the fork, so the child has nothing left to do but
    // call execv.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // When execv fails, the child leaves through _exit with 127. A plain return would let a second
    // copy of the test program carry on with the fixture and its folders.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

// Gives the exit code, 128 plus the signal number for a helper killed by a signal, or -1 when
// there was no child or the wait failed. A helper that could not be started shows as 127, one
// ended by SIGKILL (9) as 137. The check on pid comes first because waitpid with -1 would wait for
// some other child.
int waitHelper(pid_t pid) {
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Fixture for a complete set of singletons under a temporary root. The counters, the Didovav
// table, the default property source and the manager instances are process-wide, so SetUp and
// TearDown both put them in a known state; otherwise one test's objects would change the counters
// another test compares.
class LabelManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        objectSequenceCounters = {};
        ObjectDidovavTable = {};
        kbxmodel::setUserDefaultPropertySource(&defaults);
        // The raw pointer is taken before ownership passes to DatabaseManager, so that tests can
        // play failures and read saveNeeded through it. The test that installs the real manager
        // works through its own pointer instead.
        auto manager = std::make_unique<FileDatabaseManager>();
        database = manager.get();
        DatabaseManager::setInstance(std::move(manager));
        settings = AppSettingManager::GetInstance();
        ASSERT_NE(settings, nullptr);
        // Many tests use the result of findLabelType(40001) directly. Failing here stops the test
        // before its body runs and names the cause, where a null pointer would end the whole
        // program.
        ASSERT_NE(findLabelType(40001), nullptr) << "the delivered label types are missing";
        manager_ = LabelManager::GetInstance();
        ASSERT_NE(manager_, nullptr);
        ASSERT_TRUE(getTempWorkFolder(workFolder));
        files = root.path() / "C" / "Labels";
        fs::create_directories(files);
        ASSERT_TRUE(getDocumentsFolder(documents));
    }
    void TearDown() override {
        // The label manager goes first, then the settings and the database manager it works with.
        // The property source is cleared because it points at the defaults member, which is
        // destroyed with the fixture shortly after.
        LabelManager::DestroyInstance();
        AppSettingManager::DestroyInstance();
        DatabaseManager::destroyInstance();
        kbxmodel::setUserDefaultPropertySource(nullptr);
        ObjectDidovavTable = {};
        objectSequenceCounters = {};
    }

    // The managers take Windows paths in UTF-16, while the tests look at the same files through
    // native paths. These two helpers convert each way between the forms.
    fs::path native(const std::u16string& path) const { return platform::toNativePath(path); }
    std::u16string labelPath(const char* name) const { return win(files / name); }

    // Asks the manager each time, so it follows createLabel and openLabel. A reference kept from
    // before such a call need not be the current label any more.
    Label& current() { return *manager_->getCurrentLabel(); }

    // Adds an object of the kind to a group of the current label's tree.
    LabelObject* add(GroupLabelObject& group, std::int32_t kind, const char16_t* name, float x,
                     const void* argument = nullptr) {
        // The object is 40 wide and 20 high: x = 50 covers 50 to 90 across and 10 to 30 down. The
        // local RefPtr lets go at return, so the pointer handed back is borrowed and stays good
        // only as long as the group keeps the object.
        RefPtr<LabelObject> made =
            LabelObjectDidovav::objectCreate({x, 10}, {x + 40, 30}, name, argument, kind);
        EXPECT_TRUE(made) << "kind " << kind;
        if (!made)
            return nullptr;
        EXPECT_EQ(group.addObject(made.get(), true), 0u);
        return made.get();
    }

    // A label of type 40001 with one object of every kind, a group holding two more, and (when asked) a text
    // linked to field 1.
    void buildEveryKind(bool linkDatabase) {
        // Builds the label that most tests save. createLabel comes first, so each call starts from
        // a new label with cleared counters. The root ends up with eight objects, the last of them
        // the group, and two of the ten objects made are texts, counting the one inside the group.
        const std::uint32_t type = 40001, paper = 1;
        const std::int32_t orientation = 1102, form = 1201, attributes = 0x10;
        manager_->createLabel(type, orientation, form, attributes, paper);
        Label& label = current();
        RootLabelObject& root = *label.root;
        auto* text = static_cast<TextLabelObject*>(add(root, LabelObjectKind::Text, u"Text", 0));
        // The text mixes an accented Latin letter with a Chinese character, so a step that
        // squeezed it through a single-byte code page would show when the label is read back.
        text->text.setText(u"Hello \u00e9\u4e16");
        // This link is what makes the label one that uses a database: with it the save asks the
        // database manager for a copy and the archive comment gets a fourth byte.
        if (linkDatabase)
            text->kindProperty()->postalFieldLink.assign(u"FLD01");
        auto* picture = static_cast<PictureLabelObject*>(add(root, LabelObjectKind::Picture, u"Picture", 50));
        // 3 x 2 pixels at one byte each make the 6 bytes given here, the same 6 that dataSize must
        // report after the label is opened again.
        const std::uint8_t gray[6] = {0, 64, 128, 192, 255, 7};
        EXPECT_EQ(picture->setImageData(gray, sizeof gray, 3, 2, PictureLabelObject::kFormatGray8), 0u);
        add(root, LabelObjectKind::Barcode, u"Barcode", 100);
        // The argument is passed as an untyped pointer, and for this kind it points to the shape
        // number. It must be a std::int32_t that is still alive during the call.
        const std::int32_t ellipse = IllustLabelObject::kEllipse;
        add(root, LabelObjectKind::Illust, u"Ellipse", 150, &ellipse);
        add(root, LabelObjectKind::Frame, u"Frame", 200);
        add(root, LabelObjectKind::DateTime, u"Date", 250);
        add(root, LabelObjectKind::Address, u"Address", 300);
        auto* group = static_cast<GroupLabelObject*>(add(root, LabelObjectKind::Group, u"Group", 350));
        add(*group, LabelObjectKind::Text, u"Inner text", 360);
        const std::int32_t line = IllustLabelObject::kLine;
        add(*group, LabelObjectKind::Illust, u"Inner line", 370, &line);
        // The template list shows this text for a saved template, and one test reads it back from
        // there.
        label.templateText1.assign(u"Every kind");
        // A new label starts with 72, so 96 is a value that survives only if the resolution is
        // really saved and loaded.
        label.coordinateResolution = 96;
    }

    // Replaces the databases of the current set with a single one that has a record per value. The
    // set itself, and with it the path it was loaded from, stays.
    void useDatabase(std::initializer_list<const char16_t*> values) {
        DatabaseSet* set = database->getDatabase();
        set->databases.clear();
        Database db;
        for (const char16_t* value : values) {
            DatabaseRecord record;
            record.values[0].assign(value);
            db.records.push_back(std::move(record));
        }
        set->databases.push_back(std::move(db));
    }

    // Declared first, so it is built before the other members and destroyed after them. TearDown
    // runs earlier still, so the folders exist until the singletons are gone.
    kbxtest::TempRoot root;
    fs::path files; // C:\Labels
    labeltest::TestDefaults defaults;
    // The three manager pointers are borrowed; the singletons own the objects and end them in
    // TearDown.
    FileDatabaseManager* database = nullptr;
    AppSettingManager* settings = nullptr;
    LabelManager* manager_ = nullptr;
    std::u16string workFolder;
    std::u16string documents;
};

TEST_F(LabelManagerTest, CreateLabelTakesSizeMarginsAndTextsFromTheChosenPaperEntry) {
    // SetUp already zeroed the counters. Filling them with 5 makes sure that the zeros checked
    // below come from createLabel.
    objectSequenceCounters.fill(5);
    // The paper is a position in the label type's entry list, counted from 0, and not the entry's
    // number. Here 1 picks the second entry; further down 0 picks dataEntries[0], whose own number
    // the label then carries.
    const std::uint32_t type = 40001, paper = 1;
    const std::int32_t orientation = 1102, form = 1202, attributes = 0x10;
    manager_->createLabel(type, orientation, form, attributes, paper);
    const Label& label = current();
    // Entry 1 of 40001 as the delivered-data script writes it: number 1, 331 x 1051 dots, margins A-D 11 11
    // 22 22.
    EXPECT_EQ(label.labelTypeId, 40001u);
    EXPECT_EQ(label.printerDataNumber, 1u);
    EXPECT_EQ(label.width, 331.0f);
    EXPECT_EQ(label.length, 1051.0f);
    EXPECT_EQ(label.m1, 22.0f); // margin D
    EXPECT_EQ(label.m2, 22.0f); // margin C
    EXPECT_EQ(label.m3, 11.0f); // margin A
    EXPECT_EQ(label.m4, 11.0f); // margin B
    EXPECT_EQ(label.labelProperty.labelTypeId, 40001u);
    EXPECT_EQ(label.labelProperty.orientation, 1102);
    EXPECT_EQ(label.labelProperty.labelForm, 1202);
    EXPECT_EQ(label.labelProperty.labelTypeAttributes, 0x10);
    EXPECT_EQ(label.labelProperty.currentSeries, 1u);
    EXPECT_EQ(findLabelType(40001)->selectedEntry, 1u);
    EXPECT_EQ(objectSequenceCounters, (std::array<std::uint32_t, kObjectKindSlots>{}));
    // The label objects learn the current label's resolution through the seam the manager installs.
    EXPECT_EQ(kbxmodel::currentCoordinateResolution(), 72);
    current().coordinateResolution = 96;
    // Only the label's field was changed, so the function must read the current label at each
    // call; a value kept from the time of creation would still be 72.
    EXPECT_EQ(kbxmodel::currentCoordinateResolution(), 96);

    // Millimetres shown, then inches: the display text of that unit.
    settings->factorySettings.displayUnit = 1;
    // The unit is looked up when the label is created, so the label has to be made anew after each
    // change of displayUnit for templateText2 to follow.
    manager_->createLabel(type, orientation, form, attributes, paper);
    EXPECT_EQ(current().templateText2.str(), findLabelType(40001)->displayTextMm.str());
    settings->factorySettings.displayUnit = 2;
    const std::uint32_t first = 0;
    manager_->createLabel(type, orientation, form, attributes, first);
    EXPECT_EQ(current().templateText2.str(), findLabelType(40001)->displayTextInch.str());
    EXPECT_EQ(current().printerDataNumber, findLabelType(40001)->dataEntries[0].number);

    // An unknown label type gives a plain new label.
    const std::uint32_t unknown = 77777;
    manager_->createLabel(unknown, orientation, form, attributes, first);
    // The label before this one had a type and a size, so the zeros prove that nothing of it was
    // carried over when the type was not found.
    EXPECT_EQ(current().labelTypeId, 0u);
    EXPECT_EQ(current().width, 0.0f);
}

TEST_F(LabelManagerTest, EveryObjectKindSurvivesSaveAndOpen) {
    buildEveryKind(false);
    const std::u16string path = labelPath("every.kx");
    ASSERT_EQ(manager_->saveLabel(path.c_str(), false, LabelSaveUser), 0u);
    // Taken after the save, not before: saveLabel records the target path in the label, and the
    // path is part of the serialized bytes. An earlier snapshot would differ from what the file
    // holds.
    const Bytes saved = labelBytes(current());
    const auto countersAtSave = objectSequenceCounters;

    // Opened for reading: the same label, and the current one and its counters untouched.
    objectSequenceCounters.fill(0);
    Label* copy = manager_->openLabel(path.c_str(), false, nullptr, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(objectSequenceCounters, (std::array<std::uint32_t, kObjectKindSlots>{}));
    objectSequenceCounters = countersAtSave;
    EXPECT_EQ(kbxtest::firstDifference(saved, labelBytes(*copy)), "");
    EXPECT_EQ(manager_->closeLabel(&copy), 0u);
    EXPECT_EQ(copy, nullptr);

    // Made current: the counters continue where the saved label left them.
    manager_->createLabel(46001, 1101, 1201, 0, 0);
    // Both variables start with values that the open should not leave there, so the checks also
    // prove that the call wrote them.
    std::uint32_t result = 1;
    std::int32_t state = 99;
    Label* opened = manager_->openLabel(path.c_str(), true, &state, nullptr, &result);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(state, -1); // no database use
    // With makeCurrent the returned pointer is the current label itself and still belongs to the
    // manager. Passing it to closeLabel is refused, as the closing test shows.
    EXPECT_EQ(opened, manager_->getCurrentLabel());
    EXPECT_EQ(objectSequenceCounters, countersAtSave);
    EXPECT_EQ(kbxtest::firstDifference(saved, labelBytes(current())), "");

    const auto& objects = current().root->objects();
    ASSERT_EQ(objects.size(), 8u);
    // The kinds in the order buildEveryKind added them; 11 is the group. The order of the objects
    // has to survive the file, not just their number.
    const std::int32_t kinds[] = {1, 2, 3, 4, 5, 6, 7, 11};
    for (std::size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ(objects[i]->getObjectKind(), kinds[i]) << "object " << i;
    EXPECT_EQ(static_cast<TextLabelObject&>(*objects[0]).text.text().str(), u"Hello \u00e9\u4e16");
    EXPECT_EQ(static_cast<PictureLabelObject&>(*objects[1]).dataSize(), 6u);
    EXPECT_EQ(static_cast<GroupLabelObject&>(*objects[7]).objectCount(), 2u);
    EXPECT_EQ(current().filePath.str(), path);
    EXPECT_EQ(current().saveKind, LabelSaveUser);
}

TEST_F(LabelManagerTest, ALabelFileIsAZipOfContentsAsAStandardReaderSeesIt) {
    buildEveryKind(false);
    const std::u16string path = labelPath("plain.kx");
    ASSERT_EQ(manager_->saveLabel(path.c_str(), false, LabelSaveUser), 0u);
    // Entries in the staging folder's listing order, deflated (8), without time stamps (DOS date 0x0020).
    // Without database use the comment is exactly "KX.".
    const ZipView view = viewWithPython(native(path));
    const std::string& listing = view.listing;
    std::ostringstream expected;
    // The label type's own files are carried in the archive next to Label.bin. Their expected
    // sizes are taken from this folder, so the test holds when the delivered data changes.
    const fs::path typeFolder = native(findLabelType(40001)->workFolder) / "KXD_Contents";
    expected << "Contents\\Label.bin 8 1980-1-0 0:0:0 " << labelBytes(current()).size() + 16 << '\n'
             << "Contents\\LabelData.bin 8 1980-1-0 0:0:0 " << fs::file_size(typeFolder / "LabelData.bin")
             << '\n'
             << "Contents\\LabelData1.bin 8 1980-1-0 0:0:0 " << fs::file_size(typeFolder / "LabelData1.bin")
             << '\n'
             << "Contents\\LabelName.txt 8 1980-1-0 0:0:0 " << fs::file_size(typeFolder / "LabelName.txt")
             << '\n'
             << "comment 4b582e\n"
             << "test None\n";
    // The listing is compared whole, so an extra member, another order, a time stamp or a failed
    // CRC breaks it, and so does a failure of python3 itself.
    EXPECT_EQ(listing, expected.str());

    // Label.bin: "KXC0", version 01 01 00 00, kind 0x40, 0, then the label.
    const Bytes bin = view.member("Contents\\Label.bin");
    Bytes head = {0x4B, 0x58, 0x43, 0x30, 0x01, 0x01, 0x00, 0x00, 0x40, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_GE(bin.size(), 16u);
    EXPECT_EQ(kbxtest::firstDifference(head, Bytes(bin.begin(), bin.begin() + 16)), "");
    // Comparing up to the end of the member also shows that nothing follows the label.
    EXPECT_EQ(kbxtest::firstDifference(labelBytes(current()), Bytes(bin.begin() + 16, bin.end())), "");
    EXPECT_EQ(view.member("Contents\\LabelName.txt"), kbxtest::readFileBytes(typeFolder / "LabelName.txt"));

    // The document's look at the comment before opening.
    char comment[5] = {'x', 'x', 'x', 'x', 'x'};
    ASSERT_TRUE(readArchiveComment(path, comment, sizeof comment));
    // The buffer was filled with x, so the zero in fourth place must have been written by the
    // call. Both strings get an explicit length of 4, since the comparison would otherwise stop at
    // that zero and miss a leftover x.
    EXPECT_EQ(std::string(comment, 4), std::string("KX.\0", 4));
}

TEST_F(LabelManagerTest, ALabelWithFieldLinksCarriesItsDatabaseAndSaysSoInTheComment) {
    buildEveryKind(true);
    useDatabase({u"alpha", u"beta"});
    current().selectedRecordIndex = 1;
    const std::u16string path = labelPath("linked.kx");
    ASSERT_EQ(manager_->saveLabel(path.c_str(), false, LabelSaveUser), 0u);
    const ZipView view = viewWithPython(native(path));
    const std::string& listing = view.listing;
    EXPECT_NE(listing.find("Contents\\Database.kxdb 8 "), std::string::npos) << listing;
    // 4b582e is the same "KX." as in a label without field links, and the added byte 01 marks the
    // use of a database.
    EXPECT_NE(listing.find("comment 4b582e01\n"), std::string::npos) << listing;
    const Bytes copy = view.member("Contents\\Database.kxdb");
    // The third line is the selected record index set above, which shows that the label's
    // selection reaches the database manager.
    EXPECT_EQ(std::string(copy.begin(), copy.end()), "KBXTESTDB\n1.0.0\n1\nalpha\nbeta\n");

    // Field links but an empty database: nothing is saved, the result says why.
    database->getDatabase()->databases.clear();
    // A new file name is used, so the check that follows proves that no partial or empty label
    // file was created either.
    EXPECT_EQ(manager_->saveLabel(labelPath("empty.kx").c_str(), false, LabelSaveUser), 0x1200u);
    EXPECT_FALSE(fs::exists(files / "empty.kx"));
}

TEST_F(LabelManagerTest, APackageWithoutTheSecondDataFileGivesAnArchiveWithoutIt) {
    // 20001: the delivered 40001 package without LabelData1.bin.
    const fs::path unpacked = files / "pkg";
    fs::create_directories(unpacked);
    const fs::path delivered = native(findLabelType(40001)->workFolder) / "KXD_Contents";
    fs::copy(delivered, unpacked / "KXD_Contents", fs::copy_options::recursive);
    fs::remove(unpacked / "KXD_Contents" / "LabelData1.bin");
    // The contents are still those of 40001 apart from the removed file. Only the package's file
    // name says 20001, and that is the id under which the type is found afterwards.
    ASSERT_TRUE(packFolder(win(unpacked / "KXD_Contents"), win(files / "20001.kxd"), ""));
    const std::uint8_t overwrite = 1;
    ASSERT_EQ(settings->addLabelType(win(files / "20001.kxd"), overwrite), 0u);
    ASSERT_NE(findLabelType(20001), nullptr);

    manager_->createLabel(20001, 1101, 1201, 0, 0);
    const std::u16string path = labelPath("no-second.kx");
    ASSERT_EQ(manager_->saveLabel(path.c_str(), false, LabelSaveUser), 0u);
    const ZipView view = viewWithPython(native(path));
    const std::string& listing = view.listing;
    EXPECT_EQ(listing.find("LabelData1.bin"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Contents\\LabelData.bin"), std::string::npos) << listing;
    // The file that was left out must not be missed on the way back, even when the label becomes
    // the current one.
    EXPECT_NE(manager_->openLabel(path.c_str(), true, nullptr, nullptr), nullptr);
}

TEST_F(LabelManagerTest, SavingReplacesTheTargetOnlyWithACompleteFile) {
    buildEveryKind(true);
    // The label has a field link, so a save needs a non-empty database. It also sends each save
    // through the database manager, where the failure below is played.
    useDatabase({u"one"});
    const std::u16string path = labelPath("target.kx");
    ASSERT_EQ(manager_->saveLabel(path.c_str(), false, LabelSaveUser), 0u);
    const Bytes first = kbxtest::readFileBytes(native(path));

    // Existing target, no overwrite: 0x1007, the file unchanged.
    current().name.assign(u"changed");
    EXPECT_EQ(manager_->saveLabel(path.c_str(), false, LabelSaveUser), 0x1007u);
    EXPECT_EQ(kbxtest::firstDifference(first, kbxtest::readFileBytes(native(path))), "");

    // A save that fails after the staging began (the database copy) leaves the old file in place.
    database->saveResult = kbx::kResultWriteFailed;
    EXPECT_EQ(manager_->saveLabel(path.c_str(), true, LabelSaveUser), kbx::kResultWriteFailed);
    EXPECT_EQ(kbxtest::firstDifference(first, kbxtest::readFileBytes(native(path))), "");
    database->saveResult = 0;

    // An overwrite puts the new label in place; nothing is left beside it or in the work folder.
    const auto workBefore = folderListing(native(workFolder));
    EXPECT_EQ(manager_->saveLabel(path.c_str(), true, LabelSaveUser), 0u);
    EXPECT_NE(kbxtest::readFileBytes(native(path)), first);
    // The target's own name has no dot in front of "target", so this pattern matches only a name
    // with something before it, such as a temporary file left beside the target.
    for (const std::string& name : folderListing(files))
        EXPECT_EQ(name.find(".target.kx"), std::string::npos) << name;
    EXPECT_EQ(folderListing(native(workFolder)), workBefore);

    // Packing itself fails (a label-type member that cannot be read: a folder holding a dangling link): the
    // old file is still there, whole.
    const Bytes second = kbxtest::readFileBytes(native(path));
    const fs::path names = native(findLabelType(40001)->workFolder) / "KXD_Contents" / "LabelName.txt";
    fs::rename(names, names.string() + ".kept");
    fs::create_directory(names);
    fs::create_symlink(files / "nowhere", names / "broken");
    EXPECT_EQ(manager_->saveLabel(path.c_str(), true, LabelSaveUser), kbx::kResultFailure);
    EXPECT_EQ(kbxtest::firstDifference(second, kbxtest::readFileBytes(native(path))), "");
    fs::remove_all(names);
    fs::rename(names.string() + ".kept", names);

    // A folder of the target's name gives way to the archive once that is complete.
    const fs::path folder = files / "folder.kx";
    // The folder has content, so neither a plain remove nor a rename of the finished file onto it
    // would succeed; the save has to clear the whole tree.
    fs::create_directories(folder / "inside");
    EXPECT_EQ(manager_->saveLabel(win(folder).c_str(), true, LabelSaveUser), 0u);
    EXPECT_TRUE(fs::is_regular_file(folder));

    // A target in a missing folder fails; the label keeps its data.
    EXPECT_EQ(manager_->saveLabel(win(files / "missing" / "x.kx").c_str(), true, LabelSaveUser),
              kbx::kResultFailure);
}

TEST_F(LabelManagerTest, ACopyForPrintingKeepsTheLabelsPathAndKind) {
    buildEveryKind(false);
    const std::u16string path = labelPath("mine.kx");
    ASSERT_EQ(manager_->saveLabel(path.c_str(), false, LabelSaveUser), 0u);
    const std::u16string copy = workFolder + u"\\print.kx";
    // saveLabel makes its target the label's own path. This call must not, or the user's next save
    // would go to the print copy in the work folder.
    ASSERT_EQ(manager_->saveLabelCopy(copy.c_str(), true, LabelSaveUser), 0u);
    EXPECT_EQ(current().filePath.str(), path);
    EXPECT_EQ(current().saveKind, LabelSaveUser);
    EXPECT_TRUE(fs::is_regular_file(native(copy)));
}

TEST_F(LabelManagerTest, TemplatesCarryNoDatabaseAndAreFoundAgainByName) {
    buildEveryKind(true);
    useDatabase({u"alpha"});
    current().linkedDatabasePath.assign(u"C:\\Data\\people.kxdb");
    ASSERT_EQ(manager_->saveTemplate(u"Shipping"), 0u);
    // The live label keeps its link, although the label opened from the template further down has
    // none. The name and the save kind, in contrast, do change to those of the template.
    EXPECT_EQ(current().linkedDatabasePath.str(), u"C:\\Data\\people.kxdb");
    EXPECT_EQ(current().name.str(), u"Shipping");
    EXPECT_EQ(current().saveKind, LabelSaveTemplate);

    std::u16string settingsFolder;
    ASSERT_TRUE(getAppDataFolder(settingsFolder));
    const fs::path templates = native(settingsFolder + u"\\Template");
    std::vector<std::string> made;
    for (const std::string& name : folderListing(templates))
        if (name.rfind("USER_", 0) == 0)
            made.push_back(name);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].size(), 5 + 36 + 3u);
    const fs::path file = templates / made[0];
    const ZipView view = viewWithPython(file);
    const std::string& listing = view.listing;
    EXPECT_EQ(listing.find("Database.kxdb"), std::string::npos) << listing;
    // The byte 01 is there although the archive holds no Database.kxdb. It tells that the label
    // has field links, so a reader can't take it as proof that a copy is inside.
    EXPECT_NE(listing.find("comment 4b582e01\n"), std::string::npos) << listing;
    const Bytes bin = view.member("Contents\\Label.bin");
    ASSERT_GE(bin.size(), 16u);
    // Byte 8 is the kind in the header. It is 0x40 in a label saved as LabelSaveUser and 0x41 in a
    // template.
    EXPECT_EQ(bin[8], 0x41);

    // Opened as the current label it gets a new set holding the default database template.
    Database general;
    DatabaseRecord record;
    record.values[0].assign(u"template row");
    general.records.push_back(record);
    settings->generalDatabase = std::make_unique<DatabaseSet>();
    settings->generalDatabase->databases.push_back(general);
    // A row that must disappear: if the open kept or extended the current set, the number of
    // databases or the first value below would give it away.
    useDatabase({u"old"});
    std::int32_t state = 99;
    ASSERT_NE(manager_->openLabel(win(file).c_str(), true, &state, nullptr), nullptr);
    EXPECT_EQ(state, 0);
    ASSERT_EQ(database->getDatabase()->databases.size(), 1u);
    EXPECT_EQ(database->getDatabase()->databases[0].records.at(0).values[0].str(), u"template row");
    EXPECT_EQ(current().linkedDatabasePath.str(), u"");

    // Saving the template of that name again replaces its file.
    ASSERT_EQ(manager_->saveTemplate(u"Shipping"), 0u);
    // The current label is now the one opened from the template file, so the save writes over the
    // file it came from and has to find it by name.
    std::size_t count = 0;
    for (const std::string& name : folderListing(templates))
        count += name.rfind("USER_", 0) == 0;
    EXPECT_EQ(count, 1u);
}

TEST_F(LabelManagerTest, SavingATemplateNameAgainReplacesItsFileWhateverTheListHeld) {
    // The list is built on the first lookup and never cleared here: it must still learn the templates saved
    // after it was built.
    std::u16string settingsFolder;
    ASSERT_TRUE(getAppDataFolder(settingsFolder));
    const fs::path templates = native(settingsFolder + u"\\Template");
    // Reads the folder itself and not the settings' list, so the number of files is checked
    // independently of the list under test.
    auto userTemplates = [&] {
        std::vector<std::string> made;
        for (const std::string& name : folderListing(templates))
            if (name.rfind("USER_", 0) == 0)
                made.push_back(name);
        return made;
    };
    buildEveryKind(false);
    // The first two saves add a name each and the last three repeat one. The first repeat needs a
    // template saved just before, and the alternation after it shows that a replacement does not
    // lose the other name. Five saves leave two files.
    const char16_t* const names[] = {u"Other", u"Shipping", u"Shipping", u"Other", u"Shipping"};
    for (std::size_t i = 0; i < std::size(names); ++i)
        ASSERT_EQ(manager_->saveTemplate(names[i]), 0u) << "save " << i;
    EXPECT_EQ(userTemplates().size(), 2u) << "one file per name";
    std::u16string shipping, other;
    // Here 0x1007 means that the name was found and its path filled in. It is the code saveLabel
    // gives for a target that already exists, so a caller must not treat it as a plain failure.
    EXPECT_EQ(findTemplatePath(u"Shipping", TemplateInfo::kLabelTemplate, shipping), 0x1007u);
    EXPECT_EQ(findTemplatePath(u"Other", TemplateInfo::kLabelTemplate, other), 0x1007u);
    EXPECT_NE(shipping, other);
    ASSERT_EQ(settings->templateList.size(), 2u);
    EXPECT_EQ(settings->templateList[0].name, u"Other") << "kept in name order";
    EXPECT_EQ(settings->templateList[1].text, u"Every kind");
    // The list read afresh from the folder agrees.
    settings->renewTemplateList();
    ASSERT_EQ(settings->templateList.size(), 2u);
    EXPECT_EQ(settings->templateList[1].name, u"Shipping");
    EXPECT_EQ(settings->templateList[1].path, shipping);
    // The 2 stands for "Text" and "Inner text" from buildEveryKind. Renewing the list reads a
    // label out of each template file, and its objects must not be counted.
    EXPECT_EQ(objectSequenceCounters[LabelObjectKind::Text], 2u) << "reading templates left the counters";
}

TEST_F(LabelManagerTest, AnotherProgramsExitLeavesThisProgramsWorkAlone) {
    // One program saves again and again while another starts and ends its settings manager: every save
    // keeps the label type's files, which live in the shared work folder.
    const pid_t saver = startHelper({"save", "120", platform::utf16ToUtf8(labelPath("other.kx"))});
    const pid_t exiter = startHelper({"start-exit", "12"});
    EXPECT_EQ(waitHelper(exiter), 0);
    EXPECT_EQ(waitHelper(saver), 0) << "saves that failed or dropped the label type's files";

    // This program's own label types outlived the other's exits.
    buildEveryKind(false);
    const std::u16string path = labelPath("mine.kx");
    ASSERT_EQ(manager_->saveLabel(path.c_str(), false, LabelSaveUser), 0u);
    const ZipView view = viewWithPython(native(path));
    EXPECT_NE(view.listing.find("Contents\\LabelName.txt"), std::string::npos) << view.listing;
    EXPECT_NE(view.listing.find("Contents\\LabelData.bin"), std::string::npos) << view.listing;

    // A file the label needs that is gone fails the save, and the label file stays as it was.
    const fs::path typeFolder = native(findLabelType(40001)->workFolder) / "KXD_Contents";
    // The file is not put back, so this step has to stay at the end of the test.
    ASSERT_TRUE(fs::remove(typeFolder / "LabelName.txt"));
    const Bytes before = kbxtest::readFileBytes(native(path));
    EXPECT_EQ(manager_->saveLabel(path.c_str(), true, LabelSaveUser), 0x1000u);
    EXPECT_EQ(kbxtest::readFileBytes(native(path)), before);
}

TEST_F(LabelManagerTest, ASaveKeepsTheFilesModeAndANewFileTakesTheUmasks) {
    buildEveryKind(false);
    const std::u16string path = labelPath("mode.kx");
    const mode_t old = ::umask(027);
    // EXPECT and not ASSERT, so that the old umask is set again even when the save fails; the
    // umask belongs to the whole process and would reach later tests. 0666 less 027 gives 0640.
    EXPECT_EQ(manager_->saveLabel(path.c_str(), false, LabelSaveUser), 0u);
    ::umask(old);
    EXPECT_EQ(fs::status(native(path)).permissions(), fs::perms(0640)) << "a new file: 0666 less the umask";
    // An unusual mode on purpose: a new file under the common umask 022 would get 0644, so 0604
    // can only have been taken over from the file that is replaced.
    fs::permissions(native(path), fs::perms(0604));
    EXPECT_EQ(manager_->saveLabel(path.c_str(), true, LabelSaveUser), 0u);
    EXPECT_EQ(fs::status(native(path)).permissions(), fs::perms(0604)) << "the replaced file's mode";
}

TEST_F(LabelManagerTest, OpeningUnpacksOnlyWhatTheLabelReads) {
    buildEveryKind(false);
    const std::u16string path = labelPath("carried.kx");
    ASSERT_EQ(manager_->saveLabel(path.c_str(), false, LabelSaveUser), 0u);
    // The label type's files travel for machines without the label type; opening does not read them, so a
    // damaged copy of one (its CRC no longer checks) does not stop the open.
    RawZipFile zip{kbxtest::readFileBytes(native(path))};
    // Must succeed, or the open below would prove nothing. The compressed size is read from the
    // local header, so it has to be filled in there.
    ASSERT_TRUE(zip.damageMember("Contents\\LabelName.txt"));
    kbxtest::writeFileBytes(native(path), zip.bytes);
    std::uint32_t result = 0xFFFF;
    Label* opened = manager_->openLabel(path.c_str(), false, nullptr, nullptr, &result);
    EXPECT_EQ(result, 0u);
    ASSERT_NE(opened, nullptr);
    // Shows that the label was really read, and not only that the damaged member went unnoticed.
    EXPECT_EQ(opened->root->objectCount(), current().root->objectCount());
    manager_->closeLabel(&opened);
}

TEST_F(LabelManagerTest, OpeningAUserLabelFindsItsDatabaseOrFallsBackToTheCopy) {
    buildEveryKind(true);
    useDatabase({u"inside"});
    const fs::path linked = files / "data" / "people.kxdb";
    // The file need not exist for the save: the link is stored as a path, while the copy in the
    // archive is made from the set in memory.
    current().linkedDatabasePath.assign(win(linked).c_str());
    const std::u16string path = labelPath("db.kx");
    ASSERT_EQ(manager_->saveLabel(path.c_str(), false, LabelSaveUser), 0u);
    // The same file name as the linked file in another folder; the search in the documents folder
    // goes by that name alone.
    const fs::path inDocuments = native(documents) / "Database" / "people.kxdb";

    struct Case {
        const char* name;
        bool linkedExists;
        bool documentsExists;
        // The states as the tests see them: -1 for no database use, 0 when the user's file was
        // found, 1 when the link led nowhere and the copy was taken, 2 for the copy of a label
        // without a link. A template opened as the current label gives 0 as well.
        std::int32_t state;
        const char16_t* firstValue;
        std::uint8_t saveNeeded;
    };
    // The database fallbacks of the open, in order: linked file, its namesake in the documents folder's
    // Database folder, then the copy inside the label file (state 1, marked as needing a save).
    static const Case cases[] = {
        {"linked file", true, false, 0, u"linked", 0},
        {"moved, namesake in documents", false, true, 0, u"documents", 0},
        {"neither", false, false, 1, u"inside", 1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Both files are removed first, so a row does not find what an earlier one wrote. Each
        // place holds a different value, and the first record therefore tells which source was
        // read.
        fs::remove(linked);
        fs::remove(inDocuments);
        if (c.linkedExists)
            writeDatabaseFile(linked, {"linked"});
        if (c.documentsExists)
            writeDatabaseFile(inDocuments, {"documents"});
        // Reset for each row, because the last row expects the flag to be raised and the others
        // expect it untouched.
        database->saveNeeded = 0;
        std::int32_t state = 99;
        ASSERT_NE(manager_->openLabel(path.c_str(), true, &state, nullptr), nullptr)
            << "row " << i << " " << c.name;
        EXPECT_EQ(state, c.state) << "row " << i;
        DatabaseSet* set = database->getDatabase();
        ASSERT_FALSE(set->databases.empty()) << "row " << i;
        EXPECT_EQ(set->databases[0].records.at(0).values[0].str(), c.firstValue) << "row " << i;
        EXPECT_EQ(database->saveNeeded, c.saveNeeded) << "row " << i;
        // The set has a path exactly when a file of the user's was loaded. A set read from the
        // copy must have none, since the unpacked file is not one the user could save to.
        EXPECT_EQ(set->filePath.isNull(), c.state == 1) << "row " << i;
    }

    // Into a caller's set: the copy goes there and the manager's flag stays.
    database->saveNeeded = 0;
    // The last row left neither database file on disk, so this open falls through to the copy as
    // well. Being opened for reading with a set of its own, it must leave the current database
    // alone.
    auto target = std::make_unique<DatabaseSet>();
    std::int32_t state = 99;
    Label* label = manager_->openLabel(path.c_str(), false, &state, &target);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(state, 1);
    ASSERT_FALSE(target->databases.empty());
    EXPECT_EQ(target->databases[0].records.at(0).values[0].str(), u"inside");
    EXPECT_EQ(database->saveNeeded, 0u);
    EXPECT_EQ(manager_->closeLabel(&label), 0u);

    // No linked path at all: the copy with state 2.
    current().linkedDatabasePath.reset();
    // The database for this save is the current set, which the last open into the manager filled
    // from the copy. It is not empty, so the save goes through.
    ASSERT_EQ(manager_->saveLabel(path.c_str(), true, LabelSaveUser), 0u);
    ASSERT_NE(manager_->openLabel(path.c_str(), true, &state, nullptr), nullptr);
    EXPECT_EQ(state, 2);
}

// With the real database manager: the archive carries a .kxdb of the field list and the selected record, and
// the open reads it back as the current database.
TEST_F(LabelManagerTest, TheDatabaseManagerWritesAndReadsTheCopyInTheLabelFile) {
    // Takes the place of the manager that SetUp installed, so the rest of the test uses the
    // pointer fetched here and leaves the database member alone.
    DatabaseManager::setInstance(std::make_unique<DatabaseManager>());
    DatabaseManager* real = DatabaseManager::GetInstance();
    buildEveryKind(true);
    DatabaseSet* set = real->getDatabase();
    Database db;
    db.table.fieldNames[0].assign(u"Name");
    // The quotes in the second value check that a character with a meaning in many text formats
    // comes back unchanged. It is also the selected record, the one that travels.
    for (const char16_t* value : {u"first", u"second \"q\""}) {
        DatabaseRecord record;
        record.values[0].assign(value);
        db.records.push_back(std::move(record));
    }
    set->setDatabase(db, 0);
    current().selectedRecordIndex = 1;
    const std::u16string path = labelPath("real.kx");
    ASSERT_EQ(manager_->saveLabel(path.c_str(), false, LabelSaveUser), 0u);
    const Bytes copy = viewWithPython(native(path)).member("Contents\\Database.kxdb");
    ASSERT_GE(copy.size(), 16u);
    // The expected string is built with its length, because the zero bytes would otherwise end it
    // after five characters.
    EXPECT_EQ(std::string(copy.begin(), copy.begin() + 8), std::string("KBX0\x10\0\0\0", 8));

    ASSERT_EQ(real->createDatabaseObject(nullptr), 0u);
    std::int32_t state = 99;
    ASSERT_NE(manager_->openLabel(path.c_str(), true, &state, nullptr), nullptr);
    EXPECT_EQ(state, 2) << "no linked file: the copy";
    const Database* loaded = real->getDatabase()->firstDatabase();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->records.size(), 1u) << "only the selected record travels";
    EXPECT_EQ(loaded->records[0].values[0].view(), u"second \"q\"");
    EXPECT_EQ(loaded->table.fieldNames[0].view(), u"Name");
    EXPECT_TRUE(real->getDatabase()->filePath.isNull()) << "the copy is no file of the user's";
    EXPECT_EQ(real->saveNeeded, 1);
}

TEST_F(LabelManagerTest, ClosingGivesBackOnlyLabelsOpenedForReading) {
    buildEveryKind(false);
    const std::u16string path = labelPath("close.kx");
    ASSERT_EQ(manager_->saveLabel(path.c_str(), false, LabelSaveUser), 0u);
    Label* currentLabel = manager_->getCurrentLabel();
    const Bytes before = labelBytes(*currentLabel);
    const auto counters = objectSequenceCounters;

    Label* read = manager_->openLabel(path.c_str(), false, nullptr, nullptr);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(manager_->closeLabel(&read), 0u);
    EXPECT_EQ(manager_->getCurrentLabel(), currentLabel);
    EXPECT_EQ(objectSequenceCounters, counters);
    EXPECT_EQ(kbxtest::firstDifference(before, labelBytes(*currentLabel)), "");

    // The current label is refused and the caller's pointer stays as it was. Only a successful
    // close sets the pointer to null, so a caller can tell from it whether the label is gone.
    EXPECT_EQ(manager_->closeLabel(&currentLabel), 0x1000u);
    EXPECT_EQ(currentLabel, manager_->getCurrentLabel());
    EXPECT_EQ(manager_->closeLabel(&read), 0x1000u); // already closed: null
    EXPECT_EQ(manager_->closeLabel(nullptr), 0x1000u);
    // This label lives on the stack, so the manager must recognise that it never handed it out.
    // Destroying whatever pointer comes in would break the program here.
    Label foreign;
    Label* notOurs = &foreign;
    EXPECT_EQ(manager_->closeLabel(&notOurs), 0x1000u);
    EXPECT_EQ(notOurs, &foreign);
}

TEST_F(LabelManagerTest, DeletingALabelFile) {
    buildEveryKind(false);
    const std::u16string path = labelPath("gone.kx");
    ASSERT_EQ(manager_->saveLabel(path.c_str(), false, LabelSaveUser), 0u);
    EXPECT_EQ(manager_->deleteLabelFile(path.c_str()), 0u);
    EXPECT_FALSE(fs::exists(native(path)));
    // A file that is already gone is reported, not ignored. A folder of that name gets the same
    // code and is left in place.
    EXPECT_EQ(manager_->deleteLabelFile(path.c_str()), 0x1006u);
    fs::create_directories(files / "dir.kx");
    EXPECT_EQ(manager_->deleteLabelFile(win(files / "dir.kx").c_str()), 0x1006u);
    EXPECT_TRUE(fs::is_directory(files / "dir.kx"));
}

// Damaged and hostile label files. Each row is an archive built from a good label's Label.bin; a row that
// expects a failure also checks that the current label, the counters and the work folder are as they were.
TEST_F(LabelManagerTest, DamagedAndHostileLabelFiles) {
    buildEveryKind(false);
    const std::u16string good = labelPath("good.kx");
    ASSERT_EQ(manager_->saveLabel(good.c_str(), false, LabelSaveUser), 0u);
    // The good Label.bin is taken out by python3, so the rows do not depend on the unpacking they
    // test.
    const Bytes bin = viewWithPython(native(good)).member("Contents\\Label.bin");
    ASSERT_GT(bin.size(), 64u);
    // Offsets count from the start of Label.bin with its 16-byte header. The label type id lies at
    // 16 + 4 + 19 + 2 = 41 and the path's byte count at 45, so the last patched byte is 48, inside
    // the 64 checked above. The patches are little-endian: 9F 86 01 00 is 0x1869F or 99999, and F0
    // FF FF 7F is 0x7FFFFFF0, the largest such count short of the sign bit by 15.
    auto patched = [&](std::size_t offset, std::initializer_list<unsigned char> bytes) {
        Bytes out = bin;
        std::size_t i = offset;
        for (unsigned char b : bytes)
            out.at(i++) = b;
        return out;
    };
    const Bytes otherMagic = patched(0, {'A', 'B', 'C', 'D'});
    const Bytes version2 = patched(4, {0x02});
    // The label type id stands after the version (4), the label property (19) and the data number (2).
    const Bytes unknownType = patched(16 + 4 + 19 + 2, {0x9F, 0x86, 0x01, 0x00}); // 99999
    // The file path's byte count follows the id: a count far beyond the file.
    const Bytes hugeCount = patched(16 + 4 + 19 + 2 + 4, {0xF0, 0xFF, 0xFF, 0x7F});
    const Bytes headerOnly(bin.begin(), bin.begin() + 16);
    // The header and the first fields are whole, so the version and the label type are accepted
    // and the reading fails only where the data ends.
    const Bytes halfBody(bin.begin(), bin.begin() + bin.size() / 2);

    // Zip writes the members as given, and Raw writes the first member's data as the whole file,
    // ignoring its name. Truncated cuts a written archive in half. CorruptStored stores the data
    // uncompressed and then changes one byte.
    enum class Build { Zip, Raw, Truncated, CorruptStored };
    struct Case {
        const char* name; // and where the expectation comes from
        Build build;
        std::vector<Member> members;
        // The expected result, where 0 means the file opens. The rows give 0x1002 when unpacking
        // fails or the version or label type is refused, and 0x1000 when the archive unpacks but
        // does not hold one readable label.
        std::uint32_t result;
    };
    const Case cases[] = {
        {"not a zip at all: cannot be unpacked, 0x1002",
         Build::Raw,
         {{"", {'h', 'e', 'l', 'l', 'o'}}},
         0x1002},
        {"empty file: cannot be unpacked, 0x1002", Build::Raw, {{"", {}}}, 0x1002},
        {"archive cut in half: 0x1002", Build::Truncated, {{"Contents\\Label.bin", bin}}, 0x1002},
        {"stored Label.bin with a wrong CRC: 0x1002",
         Build::CorruptStored,
         {{"Contents\\Label.bin", bin}},
         0x1002},
        {"two top-level entries (edge case list): 0x1000",
         Build::Zip,
         {{"Contents\\Label.bin", bin}, {"Other.txt", {'x'}}},
         0x1000},
        {"no Label.bin: 0x1000", Build::Zip, {{"Contents\\LabelName.txt", {'x'}}}, 0x1000},
        {"Label.bin is a folder: 0x1000", Build::Zip, {{"Contents\\Label.bin\\", {}}}, 0x1000},
        {"first version byte 2 (edge case list): 0x1002",
         Build::Zip,
         {{"Contents\\Label.bin", version2}},
         0x1002},
        {"other magic with version 01 opens (edge case list)",
         Build::Zip,
         {{"Contents\\Label.bin", otherMagic}},
         0},
        {"label type not installed (edge case list): 0x1002",
         Build::Zip,
         {{"Contents\\Label.bin", unknownType}},
         0x1002},
        {"header only: the label is unreadable, 0x1000",
         Build::Zip,
         {{"Contents\\Label.bin", headerOnly}},
         0x1000},
        {"half a label: 0x1000", Build::Zip, {{"Contents\\Label.bin", halfBody}}, 0x1000},
        {"string count beyond the file: 0x1000", Build::Zip, {{"Contents\\Label.bin", hugeCount}}, 0x1000},
        {"entry leaving the unpack folder: refused, 0x1002",
         Build::Zip,
         {{"Contents\\Label.bin", bin}, {"..\\..\\escaped.txt", {'x'}}},
         0x1002},
        {"absolute entry name: refused, 0x1002",
         Build::Zip,
         {{"Contents\\Label.bin", bin}, {"/escaped-abs.txt", {'x'}}},
         0x1002},
        {"drive entry name: refused, 0x1002",
         Build::Zip,
         {{"Contents\\Label.bin", bin}, {"C:\\escaped-drive.txt", {'x'}}},
         0x1002},
        {"forward slashes are separators too", Build::Zip, {{"Contents/Label.bin", bin}}, 0},
    };

    // The state that each row must leave untouched, taken once before the loop. A row that changed
    // something would therefore fail itself and the rows after it, so the first failing row is the
    // one to look at.
    const Label* const currentLabel = manager_->getCurrentLabel();
    const Bytes before = labelBytes(*currentLabel);
    const auto counters = objectSequenceCounters;
    const auto workBefore = folderListing(native(workFolder));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const fs::path file = files / ("case" + std::to_string(i) + ".kx");
        if (c.build == Build::Raw) {
            kbxtest::writeFileBytes(file, c.members[0].data);
        } else {
            writeZip(file, c.members, "KX.", c.build == Build::CorruptStored ? 0 : Z_DEFLATED);
            // A zip keeps its directory at the end, so the cut removes it and the archive can't be
            // listed at all.
            if (c.build == Build::Truncated)
                fs::resize_file(file, fs::file_size(file) / 2);
            if (c.build == Build::CorruptStored) {
                Bytes bytes = kbxtest::readFileBytes(file);
                // The data is stored, so the first 8 bytes of Label.bin can be found as they are.
                // The byte changed lies 40 further on, after the header and just before the label
                // type id at 41; version and type still pass, which leaves the CRC to catch the
                // damage.
                const auto at = std::search(bytes.begin(), bytes.end(), bin.begin(), bin.begin() + 8);
                ASSERT_NE(at, bytes.end()) << "row " << i;
                *(at + 40) ^= 0x55;
                kbxtest::writeFileBytes(file, bytes);
            }
        }
        std::uint32_t result = 0xFFFF;
        Label* opened = manager_->openLabel(win(file).c_str(), false, nullptr, nullptr, &result);
        EXPECT_EQ(result, c.result) << "row " << i << ": " << c.name;
        // A label comes back exactly when the result is 0, so callers may test either one.
        EXPECT_EQ(opened != nullptr, c.result == 0) << "row " << i << ": " << c.name;
        if (opened) {
            EXPECT_EQ(manager_->closeLabel(&opened), 0u) << "row " << i;
        }
        EXPECT_EQ(manager_->getCurrentLabel(), currentLabel) << "row " << i;
        EXPECT_EQ(kbxtest::firstDifference(before, labelBytes(*currentLabel)), "") << "row " << i;
        EXPECT_EQ(objectSequenceCounters, counters) << "row " << i;
        // Checked after good rows too, once their label is closed: the folder used for unpacking
        // has to be gone whether the open succeeded or not.
        EXPECT_EQ(folderListing(native(workFolder)), workBefore) << "row " << i << ": unpack folder left";
    }
    // From an unpack folder directly in the work folder, two steps up end in the work folder's
    // parent, and the absolute name would end in the root. Each name is looked for in all three
    // places.
    for (const char* escaped : {"escaped.txt", "escaped-abs.txt", "escaped-drive.txt"}) {
        EXPECT_FALSE(fs::exists(native(workFolder).parent_path() / escaped)) << escaped;
        EXPECT_FALSE(fs::exists(native(workFolder) / escaped)) << escaped;
        EXPECT_FALSE(fs::exists(fs::path("/") / escaped)) << escaped;
    }

    // A file that is not there, or a folder.
    std::uint32_t result = 0;
    EXPECT_EQ(manager_->openLabel(labelPath("nothing.kx").c_str(), true, nullptr, nullptr, &result), nullptr);
    EXPECT_EQ(result, 0x1006u);
    EXPECT_EQ(manager_->openLabel(win(files).c_str(), true, nullptr, nullptr, &result), nullptr);
    EXPECT_EQ(result, 0x1006u);
    // A failed open with makeCurrent keeps the current label too.
    const fs::path bad = files / "bad.kx";
    // The archive itself is in order and is refused only for its version, so the open gets as far
    // as unpacking and reading the header before it must back out with the current label
    // untouched.
    writeZip(bad, {{"Contents\\Label.bin", version2}}, "KX.");
    EXPECT_EQ(manager_->openLabel(win(bad).c_str(), true, nullptr, nullptr, &result), nullptr);
    EXPECT_EQ(manager_->getCurrentLabel(), currentLabel);
    EXPECT_EQ(objectSequenceCounters, counters);
}

} // namespace
