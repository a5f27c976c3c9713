# Lays the sample data folder into the game folder: cmake -DFROM=<data> -DTO=<game>/data -P CopySampleData.cmake
# The files keep their own times, and an unchanged file is not written again, so
# what is keyed on a file's time (the scene cache of a map) stays valid from one
# build to the next.
if(NOT DEFINED FROM OR NOT DEFINED TO)
  message(FATAL_ERROR "CopySampleData: FROM and TO are required")
endif()
file(MAKE_DIRECTORY "${TO}")
file(COPY "${FROM}/" DESTINATION "${TO}")
