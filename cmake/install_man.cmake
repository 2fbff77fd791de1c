# Run at install time, once the prefix is known (cmake --install --prefix, or /usr in the
# package): each man page with PREFIX/ written as the real installation prefix, compressed
# with gzip -9n (no name, no time stamp: the same bytes on every build) into share/man/man1.
# One work directory per destination, so installs running side by side do not meet.
string(MD5 destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(work_dir "${ZIPNAV_MAN_WORK_DIR}/${destination}")
file(MAKE_DIRECTORY "${work_dir}")
foreach(page IN LISTS ZIPNAV_MAN_PAGES)
  get_filename_component(name "${page}" NAME)
  file(READ "${page}" text)
  string(REPLACE "PREFIX/" "${CMAKE_INSTALL_PREFIX}/" text "${text}")
  file(WRITE "${work_dir}/${name}" "${text}")
  execute_process(COMMAND gzip -9nf "${work_dir}/${name}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${name}")
  endif()
  file(INSTALL "${work_dir}/${name}.gz" DESTINATION "${CMAKE_INSTALL_PREFIX}/share/man/man1")
endforeach()
