#include "display/XkbCompose.h"

#include <cstdlib>
#include <cstring>

namespace BPrivate {

XkbCompose::~XkbCompose()
{
	if (fState != NULL)
		xkb_compose_state_unref(fState);
	if (fTable != NULL)
		xkb_compose_table_unref(fTable);
}

void XkbCompose::Open(xkb_context* context)
{
	if (fTable != NULL || context == NULL)
		return;
	// The platform's text is UTF-8 whatever the locale says, so the plain C
	// locale takes UTF-8's table.
	const char* locale = NULL;
	for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
		locale = getenv(name);
		if (locale != NULL && locale[0] != '\0')
			break;
	}
	if (locale == NULL || locale[0] == '\0' || strcmp(locale, "C") == 0 || strcmp(locale, "POSIX") == 0)
		locale = "C.UTF-8";
	fTable = xkb_compose_table_new_from_locale(context, locale, XKB_COMPOSE_COMPILE_NO_FLAGS);
	if (fTable == NULL && strcmp(locale, "C.UTF-8") != 0)
		fTable = xkb_compose_table_new_from_locale(context, "C.UTF-8", XKB_COMPOSE_COMPILE_NO_FLAGS);
	if (fTable != NULL)
		fState = xkb_compose_state_new(fTable, XKB_COMPOSE_STATE_NO_FLAGS);
}

void XkbCompose::Feed(XkbKey* key)
{
	if (fState == NULL || xkb_compose_state_feed(fState, key->symbol) != XKB_COMPOSE_FEED_ACCEPTED)
		return;
	switch (xkb_compose_state_get_status(fState)) {
		case XKB_COMPOSE_COMPOSING:
			key->composing = true;
			break;
		case XKB_COMPOSE_COMPOSED: {
			char text[64] = {};
			int length = xkb_compose_state_get_utf8(fState, text, sizeof(text));
			key->text.assign(text, length > 0 ? size_t(length) : 0);
			key->symbol = xkb_compose_state_get_one_sym(fState);
			xkb_compose_state_reset(fState);
			break;
		}
		case XKB_COMPOSE_CANCELLED:
			// A sequence the table does not have: the key that broke it
			// off is dropped with it, as other programs do.
			key->composing = true;
			xkb_compose_state_reset(fState);
			break;
		case XKB_COMPOSE_NOTHING:
			break;
	}
}

} // namespace BPrivate
