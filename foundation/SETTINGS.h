/*
 * SETTINGS: the settings-file store. One per process: it holds a program's
 * small INI-like settings file whole in memory, reads integer, hexadecimal
 * and string values of key lines inside "[name]" sections, and writes every
 * change through to the file at once (a temporary file beside it, renamed
 * over it, so a failed save keeps the old file). Used by the GUI thread and
 * the worker thread; one lock serialises every operation, the file write
 * included.
 *
 *   SETTINGS_Init("/home/u/.config/Kovren/ParviSettings.ini", _OnError);
 *   SETTINGS_SetInt("LOG", "LogLevel", 5); SETTINGS_GetInt("LOG", "LogLevel", &v);
 *
 * Layout written: section headers "[%s]\r\n" at the end of the text; keys
 * "%s = %d\r\n", "%s = 0x%02X\r\n", "%s=\"%s\"\r\n" and the integer arrays
 * "%s[%d] = %d, %d\r\n", each new or changed
 * key as the first line of its section. Layout read: a header is a line
 * whose first character is "[", the name (ASCII case ignored) and "]"; the
 * section's keys start on the next line and end at the next line starting
 * with "[" or at the end. A key line may start with blanks or tabs; the key
 * (case ignored) must be followed by a blank, "=" or "[" (see
 * SETTINGS_SetFileRules). CR LF, LF and CR
 * line ends are all understood.
 *
 * Programs (and processes of one program) may share a file: every change
 * holds an exclusive lock on "<file>.lock" from reading the file to renaming
 * its new version, and reloads the file first when someone else saved it
 * since this store last loaded or saved it (a change of this store that
 * could not be saved is then lost from the text; the file's keys win).
 * A file that exists but cannot be loaded is never overwritten: saves are
 * refused until a load succeeds.
 *
 * Every message (file problems, syntax errors, refused values) goes to the
 * error handler given to SETTINGS_Init. All functions but SETTINGS_Init and
 * SETTINGS_Exit return -1 (or null) while the store is not initialised.
 */
#ifndef SETTINGS_H
#define SETTINGS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SETTINGS_MAX_FILE_NAME 512                 /* file name buffer, with the NUL */
#define SETTINGS_MAX_TEXT      (64u * 1024 * 1024)  /* largest file / text the store holds */
#define SETTINGS_MAX_ARRAY_LINE 2000                 /* longest integer-array line written, line end included */
#define SETTINGS_ERR_GENERAL   (-1)  /* the -1 below: not initialised, refused, key missing or bad, file error */

typedef void SETTINGS_ERROR_FUNC(const char* sText);  /* receives every message of the store */

/* Opens the store on a file: stores the name (at most 511 characters; a
 * longer one is refused with a message and -1) and the handler (may be
 * null), creates the lock on the first call and loads the file when it
 * exists; when it does not, the text in memory stays as it is (empty at the
 * first call). 0, or -1 when the name is refused or the file cannot be
 * loaded (the store is initialised all the same, except for a refused name,
 * but then refuses to save until a load succeeds). */
int  SETTINGS_Init(const char* sFileName, SETTINGS_ERROR_FUNC* pfOnError);
/* Rules of a program's own file format, set before SETTINGS_Init and kept
 * until SETTINGS_Exit: MaxFileSize (0 = none) is the largest file the store
 * loads and the largest text a change may leave ("File too large - maximum
 * file size (%d bytes) exceeded!" after "Could not open file [%s]\n" or
 * "Could not save file [%s]\n"; a refused change leaves text and file
 * untouched); with NoBracketKeys set a key followed directly by "[" does
 * not match (nor can the integer-array keys "Key[N]" be read then).
 * Returns 0. */
int  SETTINGS_SetFileRules(uint32_t MaxFileSize, int NoBracketKeys);
/* Deletes the lock and clears the store (text, name and handler) without
 * saving; the store is then not initialised. */
void SETTINGS_Exit(void);
/* 0 when initialised, else -1. */
int  SETTINGS_CheckInit(void);
/* Takes (without time-out) and releases the store's lock; positions that
 * the Find/Add functions return stay valid only while it is held and until
 * the next change. The lock allows re-entry by its owner. */
void SETTINGS_Lock(void);
void SETTINGS_Unlock(void);
/* Hands a text to the error handler, if there is one. */
void SETTINGS_ReportError(const char* sText);

/* Replaces the text by the whole file; an open refused because another
 * program holds the file is tried again every 10 ms for a second. 0, or -1
 * after a message ("Could not open file [%s]\n...", "Sharing violation!"
 * for a held file), the text then unchanged; after a failed load of a file
 * that exists every save is refused until a load succeeds. */
int  SETTINGS_Load(void);
/* Writes the whole text to the file (temporary file and rename) under the
 * file lock. An open refused because another program holds the file is tried
 * 6 times, 10 ms apart. 0, or -1 after a message ("Could not save file
 * [%s]\n..." or "Could not open file [%s]\nSharing violation!"); the old
 * file is then untouched and the text in memory keeps every change. After a
 * failed load of the existing file: -1 without writing, reported once
 * ("Could not save file [%s]\nThe file could not be loaded, so it is kept
 * unchanged!"). */
int  SETTINGS_Save(void);

/* Reads the key's decimal value (optional sign; magnitudes above 0x7FFFFFFF
 * are limited to it). 0; -1 when the key is missing (no message) or the value
 * is malformed (the parser's message; *pValue unchanged). */
int  SETTINGS_GetInt(const char* sSection, const char* sKey, int32_t* pValue);
/* Reads key = 0x<hex digits> (the "0x" is required). 0; -1 when missing or
 * malformed (a message unless Quiet is non-zero; *pValue unchanged). */
int  SETTINGS_GetHex(const char* sSection, const char* sKey, uint32_t* pValue, int Quiet);
/* Empties the buffer, then reads key="text" into it (bounded). 0; -1 when
 * the key is missing (no message) or the text is malformed or too long
 * ("Error while parsing subkey \"%s\" in settings file. Syntax error."). */
int  SETTINGS_GetString(const char* sSection, const char* sKey, char* sBuffer, uint32_t BufferSize);
/* Reads the raw value of a key line: every character after the "=" and
 * the blanks behind it, up to the line end or BufferSize - 1 characters,
 * quotes or not (an older edition's unquoted texts). 0; -1 when the key is
 * missing (no message) or its line has no "=" ("Error while parsing subkey
 * \"%s\" in settings file. Syntax error."). The buffer is emptied first. */
int  SETTINGS_GetRawString(const char* sSection, const char* sKey, char* sBuffer, uint32_t BufferSize);

/* Replace the key's line (or add it) as "%s = %d\r\n", "%s = 0x%02X\r\n" or
 * "%s=\"%s\"\r\n" as the first line of the section (appended when missing)
 * and save the file (at the end of an open batch, SETTINGS_BeginChanges), on top of the file as another process may have saved
 * it since (it is reloaded first then). The save result (0 or -1); -1 without change for a null
 * or empty section or key, and for a text holding a double quote, CR or LF
 * (refused with a message: written literally it would cut the value or
 * start new keys and sections). */
int  SETTINGS_SetInt(const char* sSection, const char* sKey, int32_t Value);
int  SETTINGS_SetHex(const char* sSection, const char* sKey, uint32_t Value);
int  SETTINGS_SetString(const char* sSection, const char* sKey, const char* sText);

/* Integer arrays: one line "<key>[<N>] = <v0>, <v1>, ...\r\n".
 * GetIntArray reads N, then min(N, MaxValues) values into paValues; blanks
 * may stand around every token, N and the values are 0 to 0x7FFFFFFF
 * (larger ones are limited to it). 0; -1 when the key is missing (no
 * message, nothing written) or on a syntax error (a missing "[", "]", "="
 * or "," or a malformed number: a message naming the key; the values read
 * before it stay in paValues, the others are untouched).
 * SetIntArray replaces the key's line (as the setters above do) by the
 * NumValues values written with "%d"; a line longer than
 * SETTINGS_MAX_ARRAY_LINE characters is refused with a message and -1,
 * the file unchanged. The save result otherwise. */
int SETTINGS_GetIntArray(const char* sSection, const char* sKey, int32_t* paValues, uint32_t MaxValues);
int SETTINGS_SetIntArray(const char* sSection, const char* sKey, const int32_t* paValues, uint32_t NumValues);

/* Position of the first key line of a section, appending "[%s]\r\n" when the
 * section is missing (the header reaches the file with the next save). Null
 * for a null name, and for an empty name that is not there. */
char* SETTINGS_FindSection(const char* sSection);
/* Appends "[%s]\r\n" at the end of the text (behind a line end) and returns
 * the position behind it; null for a null or empty name. */
char* SETTINGS_AddSection(const char* sSection);
/* Start of the key's line within the section (the section is appended when
 * missing), or null. */
char* SETTINGS_FindKey(const char* sSection, const char* sKey);

/* Copies the store's file name (bounded); empty while the store is not
 * initialised. 0, or -1 for a null buffer or size 0 and while not
 * initialised. */
int   SETTINGS_GetFileName(char* sBuffer, uint32_t BufferSize);
/* Position behind the header "[<sSection>]" (name compared with case
 * counting) and the blanks and line ends after it; null for a null or empty
 * name, a missing section and while not initialised. Adds nothing. */
char* SETTINGS_FindSectionOnly(const char* sSection);
/* Removes the section (ASCII case ignored; every one of that name): its
 * header line and all lines up to the next line starting with "[" or the
 * end, then saves the file. The save result (0 or -1); -1 without change
 * when there is no such section. */
int   SETTINGS_DeleteSection(const char* sSection);
/* A batch of changes saved once: between the two calls the setters and
 * SETTINGS_DeleteSection change the text only (returning 0 where they
 * would have saved), and the end saves the file when anything changed.
 * The store's lock and the file's lock are held for the whole batch.
 * Batches nest; only the outermost end saves. Begin: 0, or -1 while not
 * initialised. End: the save's result (0 when nothing changed), -1 without
 * an open batch. */
int   SETTINGS_BeginChanges(void);
int   SETTINGS_EndChanges(void);

#ifdef __cplusplus
}
#endif

#endif
