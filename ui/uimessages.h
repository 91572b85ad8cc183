// The messages the shell, its dialogs and the message service show by
// number, by name: shell.msg(ShellMessage::ExitQuestion) is the shell's
// aTexte[10].
// Each enum is one window's "<CLASS>_STRING" section of the language files;
// the texts beside the numbers are the English ones, "#" standing for a
// value. The main data window's messages, the engine's and the window's
// own, are named in engine/messages.h.
#pragma once

// WINSHELL_STRING: the shell window. Scoped, so that a number of another
// window's table does not reach the shell's msg() by accident.
enum class ShellMessage : int {
    PrinterUnusable = 1,        // The printer cannot be used. Please check that a printer is...
    GreetingLine1 = 6,          // NTv2 grids from identical points
    GreetingLine2 = 7,          // Local Helmert transformations
    GreetingLine3 = 8,          // for geodesy and surveying
    PrintQuestion = 10,         // Print the main window of #?
    ExitQuestion = 11,          // Do you really want to end the program?
    PictureQuestion = 14,       // Save a picture of the window of #?<LF>The folder for the...
    PictureFolder = 15,         // Choose the folder for the picture
    PrinterUnchanged = 16,      // The printer setup was not confirmed. The previous printer...
    KeepProtocolCopy = 17,      // Do you want to keep a copy of the protocol file of this session?
    ProtocolCopyFailed = 18,    // The copy of the protocol file could not be written.
    PictureNotWritten = 19,     // The picture file could not be written.
    PrintoutNotWritten = 20,    // The printout could not be written.
    StoredFolderRefused = 21,   // The # stored in the settings (key #) cannot be used: #...
    ProtocolFolderSetting = 22, // folder of the protocol file
    ExternalFolderSetting = 23, // folder for external files
    ConfigurationFolderSetting = 24, // folder of configuration files
    PlantedName = 25,                // another user's file or link holds this name
    LogFilesFilter = 26,             // Log files
    TextFilesFilter = 27,            // Text files
    AllFilesFilter = 28,             // All files
    RunInProgress = 29,              // A run is in progress. Cancel it first, then end the program.
};

// DLGMSG_STRING: the captions of the message service's three popups.
enum MessageServiceText : int {
    kMsgErrorCaption = 1,   // Error
    kMsgSuccessCaption = 2, // Success
    kMsgHintCaption = 3,    // Note
};

// Every dialog's first message is its caption.
constexpr int kMsgDialogTitle = 1;

// DLGSPRACHE_STRING: the language dialog.
enum LanguageDialogMessage : int {
    kMsgCodePageQuestion = 2, // The texts of this language need a code page that differs...
    kMsgCodePageAdvice = 3,   // If the texts cannot be read afterwards, choose English again...
};

// DLGEDITOR_STRING: the text editor and folders dialog.
enum EditorDialogMessage : int {
    kMsgChooseEditor = 2,         // Choose the text editor
    kMsgChooseProtocolFolder = 3, // Choose the folder for the protocol file
    kMsgProgramsFilter = 4,       // Programs
    kMsgAllFilesFilter = 5,       // All files (*.*)
    kMsgNoEditorProgram = 6,      // The text editor program does not exist.
    kMsgNoSuchFolder = 7,         // The folder does not exist.
    kMsgChooseExternalFolder = 8, // Choose the folder for external files
    kMsgFolderNotWritable = 9,    // No file can be written in the folder #: # (folder, reason)
};

// DLGFARBEN_STRING: the colours dialog; the names of the five colour fields
// follow one another.
enum ColourDialogMessage : int {
    kMsgFirstColourName = 2, // Edit fields (then file names and counts, selection lists,
                             // window background, gradient colour)
};

// DLGURHEBER_STRING: the about box.
enum AboutBoxMessage : int {
    kMsgVersionLabel = 2,    // Version
    kMsgLibraryVersion = 4,  // # version
    kMsgOperatingSystem = 5, // Operating system
    kMsgAvailableMemory = 6, // Available physical memory
    kMsgMemoryLoad = 13,     // Memory load
    kMsgWorkingFolder = 14,  // Working directory
    kMsgDataFolder = 15,     // Data directory
    kMsgUserDataFolder = 16, // User data directory
    kMsgTotalMemory = 17,    // Total physical memory
};
