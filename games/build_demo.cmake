# Builds the demo's pack (run by the build with cmake -P):
#   STAGE/art   the generated pictures (PNG) and sounds
#   STAGE/qvv_names.json  the names of the scripts' variables by number (from the assembler)
#   STAGE/game  the folder that is packed: qvbin/ from the assembler, the pictures as engine
#               images (bg/title.png.qcg is packed as "bg\title.png"), the sounds
#   OUT/demo.qpf
foreach(var ASSETS ASM PACK SOURCE STAGE OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "build_demo.cmake needs -D${var}=...")
  endif()
endforeach()

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status})")
  endif()
endfunction()

file(REMOVE_RECURSE ${STAGE})
run("generating the demo's pictures and sounds" ${ASSETS} ${STAGE}/art)
run("assembling the demo's scripts" ${ASM} ${SOURCE} -o ${STAGE}/game)

file(GLOB_RECURSE pictures RELATIVE ${STAGE}/art ${STAGE}/art/*.png)
foreach(picture ${pictures})
  get_filename_component(folder ${STAGE}/game/${picture} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  run("converting ${picture}" ${PACK} qcg ${STAGE}/art/${picture} ${STAGE}/game/${picture}.qcg)
endforeach()
file(COPY ${STAGE}/art/sound DESTINATION ${STAGE}/game)
# The variable names are for tools and tests, not for the runtime: they stay out of the pack.
file(RENAME ${STAGE}/game/qvbin/qvv_names.json ${STAGE}/qvv_names.json)

# The game folder holds the pack alone (and, once played, the save folder).
file(REMOVE_RECURSE ${OUT}/qvbin)
file(REMOVE ${OUT}/demo.qpf)
file(MAKE_DIRECTORY ${OUT})
run("packing the demo" ${PACK} create ${OUT}/demo.qpf ${STAGE}/game)
