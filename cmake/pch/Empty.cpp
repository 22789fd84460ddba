// The translation unit the shared precompiled headers are compiled for (cmake/SvPch.cmake).
