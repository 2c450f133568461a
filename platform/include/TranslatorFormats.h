#pragma once

#include <SupportDefs.h>

// Type codes of pictures, as resources and translators name them.
enum {
	B_TRANSLATOR_BITMAP = 'bits',
	B_JPEG_FORMAT = 'JPEG',
	B_PNG_FORMAT = 'PNG ',
	B_GIF_FORMAT = 'GIF ',
	B_TIFF_FORMAT = 'TIFF',
	B_BMP_FORMAT = 'BMP '
};
