#pragma once
// The program's command ids. The numbers are fixed: menus, tool bar,
// accelerators and the status prompts all refer to them.

namespace cmd {
enum Id : int {
    // framework commands
    New = 57600,
    Open = 57601,
    Close = 57602,
    Save = 57603,
    SaveAs = 57604,
    PrintSetup = 57606,
    Print = 57607,
    Mru1 = 57616,   // the recent-file entries are Mru1 .. Mru1 + 3
    Copy = 57634,
    Cut = 57635,
    Paste = 57637,
    Undo = 57643,
    Redo = 57644,
    NewWindow = 57648,
    ArrangeIcons = 57649,
    Cascade = 57650,
    Tile = 57651,
    About = 57664,
    Exit = 57665,
    Help = 57670,
    NextPane = 57680,
    PrevPane = 57681,
    ToolBar = 59392,
    StatusBar = 59393,

    // the program's own commands
    RightView = 32778,
    LeftView = 32779,
    AnaglyphView = 32784,
    DeleteLayer = 32790,
    TestPage = 32794,
    Import = 32800,
    ImportRight = 32807,
    ExportLeft = 32808,
    ExportRight = 32809,
    ExportAnaglyph = 32813,
    KeyBlue = 32828,
    KeyTransparent = 32837,
    PhotoCorrection = 32840,
    FitToGrating = 32847,
    SimulateFrames = 32861,
    ReplaceLeft = 32865,
    ReplaceRight = 32866,
    SwapLeftRight = 32900,
    ExportPair = 32903,
    Animation = 32908,
    SaveTemplate = 32926,
    ContourTool = 32927,
    LocalPatch = 32929,
    MoreHelp = 32931,
    HelpKey = 32937,
    ExtendEdges = 32944,
    SplitPair = 32950,
    ZoomToFit = 32960,
};
constexpr int kRecentFiles = 4;
} // namespace cmd
