#pragma once
// The contents of a new or an existing object, chosen through the editing dialogs: a new barcode's data, a
// picture's image from one of its six sources, a frame's file and a return address. The create operations
// write straight into the new object (the view records the addition afterwards); the edit operations record
// their change through the active document's recorder, which the frame installs.

#include <cstdint>
#include <string>

class BarcodeProperty;
class LabelObject;
class QWidget;
struct PictureSourceData;
struct RawGrayImage;

// What the contents changes need of the active document: each call adds and executes one undoable step.
class ContentsRecorder {
public:
    virtual ~ContentsRecorder() = default;
    // The picture's new contents: its source kind, with its file (sources 1 and 4) or the raw pixels.
    virtual void changePicture(LabelObject* object, const RawGrayImage& image, std::int32_t sourceKind,
                               const std::u16string& filePath) = 0;
    virtual void applyBarcode(LabelObject* object, const BarcodeProperty& record) = 0;
    // The frame's file name before the change and after it: undo puts the old one back.
    virtual void changeFrame(LabelObject* object, const std::u16string& oldName,
                             const std::u16string& newName) = 0;
    virtual void updateFormatToolBar() = 0;
};
// The active document's recorder, or null without a document or history.
using ContentsRecorderSource = ContentsRecorder* (*)();
void setContentsRecorderSource(ContentsRecorderSource source);

// Where the picture's image comes from when the user chose the clipboard or the screen (tests replace them).
// The capture returns false when nothing was captured.
using ScreenCaptureRun = bool (*)(PictureSourceData& data);
void setScreenCaptureRun(ScreenCaptureRun run);

// Create operations: true keeps the new object.
bool CreateBarcodeObject(LabelObject* object);
bool CreatePictureObject(LabelObject* object);
bool CreateFrameObject(LabelObject* object);
bool CreateAddressObject(LabelObject* object);

// Edit-contents operations: true makes the view repaint.
bool EditDateTimeObjectContents(LabelObject* object);
bool ChangePictureObjectContents(LabelObject* object);
bool EditBarcodeObjectContents(LabelObject* object);
bool EditDrawingObjectContents(LabelObject* object);
bool ChangeFrameObjectContents(LabelObject* object);
bool EditAddressObjectContents(LabelObject* object);

// The image of a picture from the select-image dialog: true when the record holds a new image.
bool GetPictureImage(PictureSourceData& data);
// The select-frame dialog on a file name: true when the user chose a frame.
bool GetFrameFilePath(std::u16string& fileName);

// Puts the create and edit-contents operations of each kind into the object controller table (a kind that
// needs no contents keeps a null create operation).
void InstallObjectContentsOperations();
