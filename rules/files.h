// File and line helpers over the platform's file handles. Every open asks for
// no sharing: while a handle is open nobody else can open the file.
#pragma once

#include <stddef.h>

// Open modes: 0x80000000 reads an existing file, 0x40000000 writes a new or
// emptied one, any other value reads and writes an existing file, emptied.
void* CreaFichero(const char* name, int mode);
// Bytes read; 0 at end of file or on failure.
unsigned long LeeFichero(void* h, char* buf, unsigned long count);
// Bytes written, or 33 when the write fails.
unsigned long EscribeFichero(void* h, const char* buf, unsigned long count);
unsigned long EscribeLinea(void* h, const char* text);
int CierraFichero(void* h);
// origin: 0 start, 1 current, 2 end. The new position, or 0xFFFFFFFF.
unsigned long MuevePunteroFichero(void* h, long distance, unsigned long origin);
bool Existe(const char* name);

// The next line that is not a comment (first byte ';'). True when a line end
// was read; false at end of file, with the unfinished text in the buffer.
// LeeLinea drops the line feed and the byte before it, LeeLineaBis only the
// line feed; LeeLineaTer also ends a line at a carriage return and drops
// only the byte that ended it. These take no buffer size: the buffer must
// hold the whole line with its line end.
bool LeeLinea(void* h, char* buf);
bool LeeLineaBis(void* h, char* buf);
bool LeeLineaTer(void* h, char* buf);
// The same within a buffer of size bytes. A line that does not fit is read
// to its end all the same; the buffer keeps its first size - 1 bytes and
// *cut (if given) is set, so that the caller can skip it.
bool LeeLineaN(void* h, char* buf, size_t size, bool* cut);
bool LeeLineaBisN(void* h, char* buf, size_t size, bool* cut);
bool LeeLineaTerN(void* h, char* buf, size_t size, bool* cut);
