// Numbers the layer and its users share: the layer's own strings, its
// commands and the bases of its help contexts. Plain macros so that the
// resource compiler can read them too.
#pragma once

// A string that, when the program's string table has it, names the
// application instead of the executable's file name.
#define AFX_IDS_APP_TITLE 0xE000

// The text used in place of "%1" for a file failure without a file name.
#define IDS_LAYER_UNNAMED_FILE 0xF006
// The text of a file failure of cause c is string IDS_LAYER_FILE_ERROR_BASE + c
// (c from 0 to 14, see CFileException::Cause).
#define IDS_LAYER_FILE_ERROR_BASE 0xF1A0

// The layer's other texts.
#define IDS_LAYER_OUT_OF_MEMORY 0xF100
#define IDS_LAYER_HELP_FAILED 0xF101
#define IDS_LAYER_UNEXPECTED_ERROR 0xF102
// "%1" is the path of a file that could not be read as a bitmap.
#define IDS_LAYER_BITMAP_UNREADABLE 0xF103
// "%1" is the path of a chosen file whose text file would be the file itself.
#define IDS_LAYER_OUTPUT_IS_INPUT 0xF104

// The help command, sent to the main window by F1.
#define ID_HELP 0xE146

// Help contexts: a dialog's is HID_BASE_RESOURCE plus its template number, a
// message box's is HID_BASE_MESSAGE plus the number of its text.
#define HID_BASE_RESOURCE 0x20000
#define HID_BASE_MESSAGE 0x30000
