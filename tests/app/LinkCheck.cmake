# The test of the layers: the batch library and the drawing link no toolkit library.
# Run as cmake -DLINK_LINE=<link.txt of batch_without_toolkit> -DLIBRARIES="<closure>" -P.
# LIBRARIES holds what halcosa_batch and halcosa_render link, transitively, as configured.
file(READ "${LINK_LINE}" line)
foreach(text IN ITEMS "${line}" "${LIBRARIES}")
  string(REGEX MATCH "[^ ;]*(wx_|wxWidgets|libwx)[^ ;]*" found "${text}")
  if(found)
    message(FATAL_ERROR "The batch library or the drawing links the toolkit: ${found}")
  endif()
endforeach()
message(STATUS "No toolkit library in: ${LIBRARIES}")
