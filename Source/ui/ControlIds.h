// The control and menu ids of the main window and its transfer-function panel, in one place
// and in order of their values (the toolkit's stock ids, such as wxID_OPEN, are used as they are).
#pragma once

enum
{
    // The settings box.
    ID_DRAW_CUBE = 6000,
    ID_DRAW_OUTLINE = 6001,
    ID_DRAW_PLANES = 6002,
    ID_USE_TEXTURE = 6003,
    ID_DETACH_CAMERA = 6004,
    ID_REAL_TIME = 6005,
    ID_PLANES = 6006,
    ID_LOAD_DATA_SET = 6007,
    ID_BACKGROUND_COLOR = 6008,
    ID_CUBE_COLOR = 6009,
    ID_OUTLINE_COLOR = 6010,
    ID_PLANE_COLOR = 6011,
    ID_LIGHT_COLOR = 6012,
    ID_SET_LIGHT = 6013,
    ID_RESET_LIGHT = 6014,
    ID_RESOLUTION = 6015,
    ID_OPACITY_CORRECTION = 6016,
    ID_FAST_INTERACTION = 6017,
    ID_HIGH_PRECISION = 6018,
    // The File menu's own items ("Open Data Set..." is wxID_OPEN, "Quit" wxID_EXIT, the recent
    // data sets wxID_FILE1 to wxID_FILE9).
    ID_OPEN_PLOT = 6019,
    ID_SAVE_PLOT_AS = 6020,
    ID_SAVE_IMAGE = 6021,
    ID_RESET_SETTINGS = 6022,
    // The size choice in the "Save Image" dialog, and in the "Export Movie" dialog.
    ID_IMAGE_SIZE = 6023,
    // "Export Movie..." in the File menu, and its dialog's axis, frame count and format.
    ID_EXPORT_MOVIE = 6024,
    ID_MOVIE_AXIS = 6025,
    ID_MOVIE_FRAMES = 6026,
    ID_MOVIE_FORMAT = 6027,
    // "Open Scene..." and "Save Scene..." in the File menu.
    ID_OPEN_SCENE = 6028,
    ID_SAVE_SCENE = 6029,
    // The View menu: "Reset View", then the views along the axes in the order of AxisView.
    ID_RESET_VIEW = 6030,
    ID_VIEW_FRONT = 6031,
    ID_VIEW_BACK = 6032,
    ID_VIEW_LEFT = 6033,
    ID_VIEW_RIGHT = 6034,
    ID_VIEW_TOP = 6035,
    ID_VIEW_BOTTOM = 6036,
    // The View menu's overlay switches: the orientation marker and the scale bar.
    ID_SHOW_ORIENTATION = 6037,
    ID_SHOW_SCALE_BAR = 6038,
    // "Export for ParaView..." in the File menu.
    ID_EXPORT_PARAVIEW = 6039,
    // The transfer-function panel.
    ID_DRAW_ALL = 6041,
    ID_HISTOGRAM = 6042,
    ID_SELECT_CHANNEL = 6043,
    ID_POINT_MODE = 6044,
    ID_SAVE_PLOT = 6045,
    ID_LOAD_PLOT = 6046,
    ID_REFRESH_PLOT = 6047,
    ID_RESET_PLOT = 6048,
    ID_LOG_HISTOGRAM = 6049,
    ID_PRESET = 6050,
    // The two-dimensional editor: the panel's "2D" switch, then the editor's buttons and the
    // selected widget's colour, opacity and soft edge.
    ID_TWO_DIMENSIONAL = 6051,
    ID_ADD_WIDGET = 6052,
    ID_DELETE_WIDGET = 6053,
    ID_WIDGET_COLOUR = 6054,
    ID_WIDGET_OPACITY = 6055,
    ID_WIDGET_SOFTNESS = 6056,
    // The crop section: the six sliders in the order x min, x max, y min, y max, z min, z max,
    // its "Reset" button, and the "Pre-Integration" box of the settings.
    ID_CROP_FIRST = 6060,
    ID_CROP_LAST = 6065,
    ID_RESET_CROP = 6066,
    ID_PRE_INTEGRATION = 6067,
    // The light's section of the settings: its switches, then its strengths and shininess in
    // the order of LightControls::Field.
    ID_LIGHT_FOLLOWS_VIEW = 6070,
    ID_SMOOTH_GRADIENTS = 6071,
    ID_LIGHT_FIELD_FIRST = 6072,
    ID_LIGHT_FIELD_LAST = 6075,
    // The greyed "(none)" of an empty "Recent Data Sets" menu.
    ID_RECENT_NONE = 6080,
    // 6095 is a switch of the settings box that only the settings table names.
    // "Open DICOM Folder..." in the File menu.
    ID_OPEN_DICOM_FOLDER = 6096,
    // The shadows' switches and their quality choice in the settings box.
    ID_SHADOWS = 6090,
    ID_SOFT_SHADOWS = 6091,
    ID_SHADOW_QUALITY = 6092,
    // The View menu's "Layout" choices in the order of WindowLayout, the cursor's lines in the
    // 3D view, the measure tool and the slice views' colours.
    ID_LAYOUT_FIRST = 6110,
    ID_LAYOUT_LAST = 6114,
    ID_SHOW_CURSOR = 6115,
    ID_MEASURE = 6116,
    ID_SLICE_COLOURS = 6117
};
