/* Enumerates the font families through GDI once. In a new Wine prefix that is what registers the
   host's fonts; until some program has done it, DirectWrite finds no font family at all. */
#include <windows.h>

static int CALLBACK count_family(const LOGFONTW *font, const TEXTMETRICW *metrics, DWORD type, LPARAM count)
{
    (void)font, (void)metrics, (void)type;
    ++*(int *)count;
    return 1;
}

int main(void)
{
    HDC dc = GetDC(NULL);
    LOGFONTW any = { 0 };
    int count = 0;
    any.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(dc, &any, count_family, (LPARAM)&count, 0);
    ReleaseDC(NULL, dc);
    return count > 0 ? 0 : 1;
}
